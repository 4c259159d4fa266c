/* The C interface of the document manager's library ("KvrSarnetDll*.so"), as this program calls
 * it. Texts are zero-terminated UTF-16; results follow the manager's rules (Cif_*: a non-zero
 * low byte is success; Doc_InitServer and Doc_Login: 0 is success; Doc_GetLoggedUserId: -1 is
 * nobody). Cif_Request hands its reply to the caller's callback during the call, so that no
 * memory crosses the boundary. The window id is the main window's native id (0 when none). */
#ifndef QUILLON_KVRSARNETAPI_H
#define QUILLON_KVRSARNETAPI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint16_t KvrSarnetChar;
typedef void (*KvrSarnetReplyFn)(void* context, const KvrSarnetChar* text, size_t length);

typedef int (*PFN_Cif_Execute)(const KvrSarnetChar* interfaceName, const KvrSarnetChar* command);
typedef int (*PFN_Cif_Request)(const KvrSarnetChar* interfaceName, const KvrSarnetChar* command,
                               KvrSarnetReplyFn reply, void* context);
typedef void (*PFN_Cif_SetTopWindow)(uint64_t window);
typedef int (*PFN_Doc_InitServer)(const KvrSarnetChar* account, const KvrSarnetChar* serverFolder);
typedef int (*PFN_Doc_Login)(const KvrSarnetChar* user, const KvrSarnetChar* password, int flag);
typedef int (*PFN_Doc_GetLoggedUserId)(void);
typedef void (*PFN_Doc_InitDB)(void);
typedef void (*PFN_Doc_Logout)(void);
typedef int (*PFN_Doc_Close)(void);

#ifdef __cplusplus
}
#endif

#endif
