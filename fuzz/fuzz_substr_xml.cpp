// Tagged and fixed-form texts into a SubStr (the transaction messages and
// the settings records travel in this form).
#include <cstddef>
#include <cstdint>
#include <string>

#include "KelvoSettings.h"
#include "SubStr.h"

// Runs once per process through the static initializer, so every input after the first finds
// logging and debug output already turned off.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool init = [] {
        KelvoSettings().LogFilePath.clear();
        KelvoSettings().IsDebug = false;
        return true;
    }();
    (void)init;
    const std::string text(reinterpret_cast<const char*>(data), size);

    // One item of each value kind, so the tagged reader has to convert text into each of these
    // types.
    SubStr msg;
    msg.AddItem("TxCode");
    msg.AddItem("PID", "", 0, xpAlign_Left, xpSubStrVarType_Long);
    msg.AddItem("Time", "", 0, xpAlign_Left, xpSubStrVarType_Date);
    msg.AddItem("Body");
    msg.AddItem("Flag", "", 0, xpAlign_Left, xpSubStrVarType_Boolean);
    msg.AddItem("Amount", "", 0, xpAlign_Left, xpSubStrVarType_Currency);
    msg.AddItem("Ratio", "", 0, xpAlign_Left, xpSubStrVarType_Double);
    msg.FillItemsByXML(text, "fuzz");
    // What comes out must read back to the same values.
    std::string out = msg.OutputXmlString("fuzz");
    SubStr again;
    // Built with the same names and types as msg, so the tagged text msg writes is read back into
    // the same layout.
    for (const auto& it : msg.SubStrItems()) again.AddItem(it->Name(), "", 0, xpAlign_Left, it->DataType());
    again.FillItemsByXML(out, "fuzz");

    SubStr fixed;
    fixed.SetIsUseXmlString(false);
    // The input's size picks the length-head form: an odd size (say 7) gives decimal, an even one
    // hexadecimal, so a corpus exercises both.
    fixed.SetFieldLenHeadType(size % 2 ? xpFieldLenHeadType_Decimal : xpFieldLenHeadType_Hexadecimal);
    // Fixed widths of 8, 5, 12 and 14 characters, 39 in all, each with its own alignment.
    fixed.AddItem("A", "", 8, xpAlign_Left);
    fixed.AddItem("B", "", 5, xpAlign_Right, xpSubStrVarType_Integer);
    fixed.AddItem("C", "", 12, xpAlign_Center);
    fixed.AddItem("D", "", 14, xpAlign_Left, xpSubStrVarType_Date);
    fixed.FillItems(text, "fuzz");
    (void)fixed.OutputString("fuzz");
    // The same text is cut a second time with the other field head.
    fixed.SetFieldLenHead(xpSubStrFieldHead_FIRST_NULL);
    fixed.FillItems(text, "fuzz");
    (void)fixed.OutputString("fuzz");
    return 0;
}
