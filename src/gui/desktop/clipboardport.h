#pragma once
// The system clipboard with the two module formats and the XML as plain text.

#include "engine/desktop/clipboard.h"

class TClipboardPort final : public fw::IClipboard {
public:
    // The MIME types the two formats go under.
    static const char* MimeType(fw::TClipboardFormat format);

    bool Put(const fw::TClipboardTexts& texts) override;
    std::string Get(fw::TClipboardFormat format) override;
};
