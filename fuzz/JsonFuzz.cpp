// Feeds arbitrary text to the JSON reader and reads every value of the tree it gives, walking
// with an explicit stack and looking into shared copies, so that splitting, decoding, copying
// and releasing all run on the input.

#include "core/JsonValue.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte chooses how the bytes become text: UTF-8, or raw UTF-16 units.
    if (size == 0)
        return 0;
    QString text;
    if (data[0] & 1)
        text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    else
        text = QString(reinterpret_cast<const QChar*>(data + 1), qsizetype((size - 1) / 2));

    JsonValue root;
    try {
        root = JsonValue::Parse(text);
    } catch (const std::invalid_argument&) {
        return 0;
    }

    JsonValue shared = root; // looked into below, so it gets its own copy
    std::vector<JsonValue*> pending{&root};
    std::size_t visited = 0;
    while (!pending.empty() && visited < 200000) {
        JsonValue* v = pending.back();
        pending.pop_back();
        ++visited;
        (void)v->AsString();
        (void)v->AsNumber();
        (void)v->GetName();
        v->Data()->EnsureParsed();
        for (JsonValue* c = v->Begin(); c != v->End(); ++c)
            pending.push_back(c);
        if (v->Count() > 0) {
            (void)v->Find(v->At(0).GetName());
            try {
                v->At(v->Count());
            } catch (const std::out_of_range&) {
            }
        }
    }
    (void)shared.Count();
    if (shared.Count() > 0) {
        JsonValue first = shared.At(0);
        first.Clear();
    }
    return 0;
}
