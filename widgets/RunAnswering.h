#pragma once

// Long work off the window's thread: the one worker, progress window and "Mégse" of the program's
// PDF roads (the PDF view's open and preview, the designer's page backgrounds from a PDF).

#include <QString>

#include <atomic>
#include <functional>

class QWidget;

namespace answering {

// How long the work runs before its progress window (with "Mégse") shows.
inline constexpr int kShowProgressAfterMs = 500;

} // namespace answering

// Runs work on a worker thread. Meanwhile this thread goes on handling its events (the window
// paints; the user's input waits at most until the progress window shows) and, once the work
// lasts answering::kShowProgressAfterMs, shows a modal progress window over parent (objectName,
// text) whose "Mégse" (or Esc) calls cancel once. percent (0–100) is the work's progress, read on
// this thread. Returns when work has ended; an exception from work is traced, never passed on.
void RunAnswering(QWidget* parent, const QString& text, const QString& objectName, const std::atomic<int>& percent,
                  const std::function<void()>& cancel, const std::function<void()>& work);
