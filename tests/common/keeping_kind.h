#pragma once
// A module kind made in the test: its instances keep the text their open got, so a file's
// settings can be read back, and answer every action alike.

#include <cstdint>
#include <string>

#include "engine/core/text.h"
#include "engine/module/module.h"

namespace fwtest {

class KeepingKind : public fw::IModuleKind {
public:
    struct Shape {
        const char* name;
        int inputs, outputs;
        const char* inputNames = nullptr;
        const char* outputNames = nullptr;
        uint8_t passesOn = 0; // what every action answers
    };
    explicit KeepingKind(Shape shape) : shape_(shape) {}

    TModuleRecord* Create(fw::TModule&, const fw::TExternal&, void* panel, fw::TModuleOps& ops) override {
        ops.destroy = [](TModuleRecord* rec) { delete Of(rec); };
        ops.action = [](TModuleRecord* rec, int32_t, int32_t, const char*, const char*, FwValue*) -> uint8_t {
            return Of(rec)->passesOn;
        };
        ops.open = [](TModuleRecord* rec, const char* text) { Of(rec)->settings = text; };
        ops.save = [](TModuleRecord* rec, char* buffer, int32_t size) {
            return fw::StrToBuffer(Of(rec)->settings, buffer, size - 1);
        };
        auto* instance = new Instance{};
        instance->passesOn = shape_.passesOn;
        TModuleRecord& rec = instance->rec;
        rec.Handle = panel;
        rec.Name = shape_.name;
        rec.Width = rec.Height = rec.InputsTop = rec.TitleTop = rec.OutputsTop = -1;
        rec.InputCount = shape_.inputs;
        rec.OutputCount = shape_.outputs;
        rec.InputNames = shape_.inputNames;
        rec.OutputNames = shape_.outputNames;
        return &rec;
    }

private:
    struct Instance {
        TModuleRecord rec; // first: the record's address is the instance's
        std::string settings;
        uint8_t passesOn = 0;
    };
    static Instance* Of(TModuleRecord* rec) { return reinterpret_cast<Instance*>(rec); }

    Shape shape_;
};

} // namespace fwtest
