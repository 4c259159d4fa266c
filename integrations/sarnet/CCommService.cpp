/*
 * Turns numeric command codes into text commands and hands them to the loaded Sarnet DLL. Execute
 * looks up the name for its code, appends the caller's parameters and sends the line either as a
 * plain command or as a request with a reply. The code-to-name map is built from one ordered
 * array, so the order of that array defines the numbering.
 */
#include "integrations/sarnet/CCommService.h"

#include "integrations/sarnet/PDLL.h"

#include <map>

namespace {

constexpr int kSarnetFirstCode = 9;

// A name's position is its code: "AddFile" is 9, "AddFile_v2" is 10 and the last entry is 9 + 95 =
// 104. Inserting, removing or reordering a name shifts the codes after it, so new names belong at
// the end.
const char* const kSarnetCommandNames[] = {
    "AddFile", "AddFile_v2", "AddFileAs", "AddFileAs_v2", "AddMember", "AddMember_v2", "AddMeta", "AddRule",
    "CheckInFile", "CheckInFileWithRS", "CheckInId", "CheckOut", "ContentInfo", "ContentInfo_v2", "CreatePath",
    "DeleteFile", "DeleteFileById", "DocInfo", "DocInfo_v2", "DocInfoByType", "DocStatus", "FillLabelMap",
    "FileOpen", "FindFiles", "FindFilesFrom", "FolderCounts", "GetCheckInReasons", "GetDocList", "GetDocRights",
    "GetFileId", "GetFileId_v2", "GetLabels", "GetLastMembers", "GetLastMembersAndCount",
    "GetLastMembersAndCount_v2", "GetLastMembersWithLabel", "GetLastTreeAndCount_v2", "GetLogByDate",
    "GetLogByDateForChanges", "GetLoggedUserId", "GetMembers", "GetMembersId", "GetMemberType", "GetMeta",
    "GetPath", "GetPath_v2", "GetStrAllPath", "GetStrPath", "GetStrPath_v2", "GetOrigStrPath",
    "GetOrigStrPath_v2", "IsFileExist", "IsFileExist_v2", "IsPathExist", "LabelList", "LabelListForGroup",
    "LabelListForGroup_v2", "LabelListForOneGroup", "LabelListForOneGroup_v2", "LabelListForOneGroupByMap",
    "LuceneQuery", "MoveDocs", "Quit", "RefreshFile", "RefreshFile_v2", "RefreshView", "RemoveLabel",
    "RemoveLabelFromTree", "RemoveLabelFromTree_v2", "RenameFile", "SetClientTraceLevel", "SetServerTraceLevel",
    "SetForeground", "SetLogMode", "SetLabel", "SetLabel_v2", "SetReadyLabel", "SetReadyLabel_v2", "TestAddFile",
    "TestAddFile_v2", "UndoEditId", "UpdateMeta", "UpdateView", "View", "View_v2", "ViewMany",
    "ViewWithFilename", "ViewWithFilename_v2", "WriteLog", "SendProcInfo", "SendProcDetail", "FindFiles2",
    "FindFilesFrom2", "GetUser", "GetDocsChangedToLabel", "GetDocsWithoutLabel"};

// Catches a lost or extra name, and also a missing comma, which would silently join two
// neighbouring literals into one. It cannot notice two names that were swapped.
static_assert(std::size(kSarnetCommandNames) == 96);

// Built on first use and kept for the run.
const std::map<int, QString>& SarnetCommandTable()
{
    // Initialisation of a local static runs once even with several threads calling, and the map is
    // const afterwards, so lookups need no lock.
    static const std::map<int, QString> table = [] {
        std::map<int, QString> t;
        int code = kSarnetFirstCode;
        for (const char* name : kSarnetCommandNames)
            t.emplace(code++, QString::fromLatin1(name));
        return t;
    }();
    return table;
}

} // namespace

QString SarnetCommandName(int code)
{
    const auto& table = SarnetCommandTable();
    // Uses find rather than indexing, so an unknown code such as 8 or 105 yields a null string and
    // adds nothing to the map.
    const auto it = table.find(code);
    return it == table.end() ? QString() : it->second;
}

// Throws CDllException when no DLL is loaded; other failures come back as false. Both pointers are
// optional: null parameters send the bare name, and a null reply selects the call that returns no
// text.
bool CCommService::Execute(int code, const QString* parameters, QString* reply)
{
    CKvrSarnetDll* dll = CKvrSarnetDll::Current();
    if (!dll)
        throw CDllException(QStringLiteral("KvrSarnetDll\r\nnot loaded"));
    QString command = SarnetCommandName(code);
    if (parameters)
        command += u' ' + *parameters;
    const QString interfaceName = QStringLiteral("Interface");
    const int result = reply ? dll->Cif_Request(interfaceName, command, *reply) : dll->Cif_Execute(interfaceName, command);
    // Only the low byte decides: 0x101 counts as success, 0x100 as failure.
    return (result & 0xFF) != 0;
}

// Created on the first call; every caller shares this one object.
CCommService& CCommService::Instance()
{
    static CCommService instance;
    return instance;
}
