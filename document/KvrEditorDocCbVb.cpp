#include "document/KvrEditorDocCbVb.h"

CKvrEditorDocCbVb::CKvrEditorDocCbVb() = default;

CKvrEditorDocCbVb::~CKvrEditorDocCbVb() = default;
