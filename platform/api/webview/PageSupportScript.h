// platform/api/webview/PageSupportScript.h
//
// The page-script functions offered to the host page once, so that a page
// answers script's calls in the XML value form the decoder reads: the five
// escapes in the encoder's order, then each value by its type.
#pragma once

namespace tvmplus::pagesupport {

inline constexpr const char* kScript
    = "function __vexa__escapeXML(s) {"
      " return s.replace(/&/g, \"&amp;\").replace(/</g, \"&lt;\").replace(/>/g, \"&gt;\")"
      ".replace(/\"/g, \"&quot;\").replace(/'/g, \"&apos;\"); }"
      "function __vexa__toXML(value) {"
      " var type = typeof value;"
      " if (type == \"string\") return \"<string>\" + __vexa__escapeXML(value) + \"</string>\";"
      " else if (type == \"undefined\") return \"<undefined/>\";"
      " else if (type == \"number\") return \"<number>\" + value + \"</number>\";"
      " else if (value == null) return \"<null/>\";"
      " else if (type == \"boolean\") return value ? \"<true/>\" : \"<false/>\";"
      " else if (value instanceof Date) return \"<date>\" + value.getTime() + \"</date>\";"
      " else if (value instanceof Array) return __vexa__arrayToXML(value);"
      " else if (type == \"object\") return __vexa__objectToXML(value);"
      " else return \"<null/>\"; }"
      "function __vexa__arrayToXML(obj) {"
      " var s = \"<array>\";"
      " for (var i = 0; i < obj.length; i++)"
      " s += \"<property id=\\\"\" + i + \"\\\">\" + __vexa__toXML(obj[i]) + \"</property>\";"
      " return s + \"</array>\"; }"
      "function __vexa__argumentsToXML(obj, index) {"
      " var s = \"<arguments>\";"
      " for (var i = index; i < obj.length; i++) s += __vexa__toXML(obj[i]);"
      " return s + \"</arguments>\"; }"
      "function __vexa__objectToXML(obj) {"
      " var s = \"<object>\";"
      " for (var prop in obj)"
      " s += \"<property id=\\\"\" + prop + \"\\\">\" + __vexa__toXML(obj[prop]) + \"</property>\";"
      " return s + \"</object>\"; }";

} // namespace tvmplus::pagesupport
