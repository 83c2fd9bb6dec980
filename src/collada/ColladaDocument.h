// The XML access that every step of the COLLADA import shares, over pugixml.
//
// A CColladaDocument holds one parsed document and the import's memory
// budget. The steps reach elements through four operations: select nodes and
// select single node (a path of element names relative to a context element,
// compiled once as an XPath query), an attribute's text and an element's text
// (all text below the element, as DOM readers give it). Element and attribute
// names match as written and case-sensitively; a default namespace on the
// root element plays no part (pugixml does not resolve namespaces, and the
// paths name the elements without prefixes).
//
// Ids and sids read from the file never become part of a query: a step that
// looks for "the effect whose id is X" selects the candidates with a fixed
// query and compares their attribute (FirstWithAttribute).
//
// Required data. What a step cannot do without (an element or attribute the
// import needs) is fetched through the Require* helpers, which stop the import
// by throwing CColladaStop; the driver catches it, keeps everything already
// appended to the model and reports the reason. The memory budget stops the
// import the same way: records cost what they allocate, and a document may
// make the import allocate at most READ_BUDGET_FLOOR bytes plus
// READ_BUDGET_PER_FILE_BYTE bytes per byte of the document (as the model
// readers), so a small hostile document cannot make it allocate without bound.
//
// Internal to src/collada; one thread per document (which reads its long
// number lists ahead on a thread of its own: ColladaListReadAhead.h).
#pragma once

#include "collada/ColladaIndex.h"
#include "collada/ColladaListReadAhead.h"
#include "collada/ColladaNumberLists.h"
#include "core/CText.h"

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace collada {

// Stops the import; what() says why.
class CColladaStop : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CColladaDocument {
public:
    // Reads and parses the file. False (and an empty document) when the file
    // cannot be read or is not well-formed XML.
    bool Load(std::u16string_view fileName);
    const pugi::xml_document& Document() const { return m_document; }

    // The numbers of a list element's text (as ParseFloatList / ParseIntList
    // read it), at most `limit` of them, appended to `out`; a long list comes
    // from the read-ahead.
    void ReadFloatList(pugi::xml_node element, int64_t limit, std::vector<float>& out);
    void ReadIntList(pugi::xml_node element, int64_t limit, std::vector<int32_t>& out);

    // Reserves `bytes` of the budget, or stops the import.
    void Charge(int64_t bytes);

    // Number lists that live only while one record is built: emptied and
    // handed out again, so the large lists of a mesh reuse one buffer.
    std::vector<float>& EmptyFloatScratch() { m_floatScratch.clear(); return m_floatScratch; }
    std::vector<int32_t>& EmptyIntScratch() { m_intScratch.clear(); return m_intScratch; }

    // What the steps hand on to later steps (ids, instances).
    CColladaIndex& Index() { return m_index; }
    // Things the import left out or changed that a modder should hear of
    // (each distinct text once, in the order they arose).
    void Notice(const std::string& text);
    const std::vector<std::string>& Notices() const { return m_notices; }

private:
    CColladaIndex m_index;
    std::vector<std::string> m_notices;
    std::vector<float> m_floatScratch;
    std::vector<int32_t> m_intScratch;
    std::unique_ptr<char[]> m_buffer;  // the file; the document's texts live in it
    pugi::xml_document m_document;
    int64_t m_budget = 0;
    std::unique_ptr<CListReadAhead> m_readAhead;  // after the document: it stops before the texts go
};

// A path compiled once: queries are program text, never file data.
//
// A plain path of child element names ("technique_common/accessor") is
// followed by walking the children, which finds the same elements in the
// same (document) order as the XPath query without its cost per call; the
// import asks such paths of every source, input and material. Any other path
// ("//node", a predicate) goes through XPath.
class CPath {
public:
    explicit CPath(const char* path);
    // All matching elements in document order.
    pugi::xpath_node_set SelectNodes(pugi::xml_node context) const;
    // The first matching element in document order, or an empty node.
    pugi::xml_node SelectSingle(pugi::xml_node context) const;
    const char* Text() const { return m_text; }

private:
    // The first match below `node` from step `step` on; with `all`, every match is appended to it instead.
    pugi::xml_node Walk(pugi::xml_node node, size_t step, std::vector<pugi::xpath_node>* all) const;

    pugi::xpath_query m_query;
    const char* m_text;
    std::vector<std::string> m_steps;  // the names of a plain child path; empty for XPath
};

// The element's text: all text below it, in document order. A view into the
// document when the element holds one text node, else assembled in `scratch`.
std::string_view ElementText(pugi::xml_node element, std::string& scratch);
// The same with leading and trailing white space removed (names and ids).
std::string_view TrimmedText(pugi::xml_node element, std::string& scratch);

// The attribute's text; none (false) when the attribute is absent.
bool FindAttribute(pugi::xml_node element, const char* name, std::string_view& value);
// A reference ("#id") from its second character on; empty for a shorter text.
std::string_view ReferencedId(std::string_view reference);
// The first element of `candidates` whose attribute `name` equals `value`
// exactly, or an empty node.
pugi::xml_node FirstWithAttribute(const pugi::xpath_node_set& candidates, const char* name, std::string_view value);

// Required data: the element itself, or the import stops.
pugi::xml_node Require(pugi::xml_node element, const char* what);
pugi::xml_node RequireSingle(pugi::xml_node context, const CPath& path);
std::string_view RequireAttribute(pugi::xml_node element, const char* name);
int32_t RequireIntAttribute(pugi::xml_node element, const char* name);

// Decimal integer as the C library's atoi reads it (0 for none, saturated).
int32_t ParseIntText(std::string_view text);

// UTF-8 text of the document into a record's text, cut to its capacity.
void AssignUtf8(CText& text, std::string_view utf8);

}  // namespace collada
