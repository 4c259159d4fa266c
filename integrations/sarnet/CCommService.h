#pragma once

// The document manager's text commands: the table of their names by code and the service that
// sends one through the library loaded last (CKvrSarnetDll::Current).

#include <QString>

// The command name of the code (9 to 104); empty for an unknown code.
QString SarnetCommandName(int code);

class CCommService
{
public:
    virtual ~CCommService() = default;

    // Sends "<name>" or "<name> <parameters>" (parameters given); with a reply, by Cif_Request,
    // else by Cif_Execute, to the interface "Interface". True when the result's low byte is
    // non-zero. The library's errors (not loaded, missing export, none loaded yet) are thrown as
    // CDllException.
    bool Execute(int code, const QString* parameters = nullptr, QString* reply = nullptr);

    // The program's one instance.
    static CCommService& Instance();
};
