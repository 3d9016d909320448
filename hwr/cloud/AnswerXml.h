// An XML answer of the cloud service, parsed with TinyXML (as UTF-8): the root element and the
// text of its children by name. Two kinds of answer are refused before TinyXML sees them: text
// that is not UTF-8 (TinyXML reads past the end of a cut-short character) and a document nested
// deeper than kMaxDepth (TinyXML parses elements recursively; a hostile answer could exhaust the
// stack).
#pragma once

#include <tinyxml.h>

#include <string>

namespace hwrcloud {

class AnswerXml {
  public:
    static constexpr int kMaxDepth = 64;

    // Parses a NUL-terminated text; false when it is not UTF-8, too deep, or has no root element.
    bool Parse(const char *text);
    const TiXmlElement *Root() const { return doc_.RootElement(); }

    // The text of the first child element named `name`: true when the child exists (*text is
    // then its text, empty when it has none).
    static bool ChildText(const TiXmlElement *parent, const char *name, std::string *text);

    // True when no element of the text lies deeper than `limit` (comments, CDATA, processing
    // instructions and quoted attribute values are skipped).
    static bool DepthWithin(const char *text, int limit);

  private:
    TiXmlDocument doc_;
};

}  // namespace hwrcloud
