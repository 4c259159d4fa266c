#pragma once

// The block documents (contract templates, template 119; nonprofit forms, template 120) in the
// main frame: their document factory, the nonprofit probe of containers, their frames and views,
// the footnote switch and the Save and Save As commands routed to the active block document.

class CMainFrame;
class CBlockTreeDoc;
class CChildFrame;

// Installs everything on the frame; called once at start-up after the frame is made.
void InstallBlockDocuments(CMainFrame& frame);
// The block document of a child; null for other documents and for none.
CBlockTreeDoc* BlockDocumentOf(CChildFrame* child);
