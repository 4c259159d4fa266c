#pragma once

// The one way the program asks for a user's PDF prepared to draw (the PDF view's open and its
// password tries, the designer's page backgrounds): the drawable copy is made on a worker while
// the window answers, behind the program's progress window with "Mégse".

#include "integrations/views/PdfSafeLoad.h"

#include <memory>

class QWidget;

// Prepares the PDF at path with password (empty: none) as CDrawablePdf::Prepare does, on a worker.
// Once it lasts, a modal progress window shows over parent (null: the active window) whose
// "Mégse" ends the work with the status Cancelled. The options' own cancel and progress are heeded
// too, their budgets, folders and earlier try passed on. Never null; what the pages lack is in the
// result's Remark().
std::shared_ptr<const CDrawablePdf> PreparePdfWithProgress(QWidget* parent, const QString& path,
                                                            const QString& password,
                                                            const CDrawablePdf::SOptions& options = {});
