// One-page PDFs written byte by byte, for content a PDF writer would mend or refuse to write:
// streams that inflate a thousandfold, images whose headers lie, forms that draw themselves.
#pragma once

#include <zlib.h>

#include <map>
#include <string>

namespace kv::test {

// A stream object: `dict` holds the keys inside << >> other than /Length.
inline std::string pdf_stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// `data` compressed as a FlateDecode stream holds it.
inline std::string deflated(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
            static_cast<uLong>(data.size()), 9);
  out.resize(size);
  return out;
}

// The page's parts; objects 1 to 5 are the catalog, the page tree, the page, its content and
// Helvetica as /F1 unless the case gives its own, and a case's other objects start at 6.
struct RawPage {
  std::string content;  // the page's content stream, written deflated
  std::string resources = "<< /Font << /F1 5 0 R >> >>";
  std::string media_box = "[0 0 612 792]";
  std::string page_keys;               // more keys of the page dictionary
  std::map<int, std::string> objects;  // number -> object body
};

inline std::string raw_pdf(const RawPage& page) {
  std::map<int, std::string> objects = page.objects;  // a case's own objects 1 to 5 stand
  objects.emplace(1, "<< /Type /Catalog /Pages 2 0 R >>");
  objects.emplace(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  objects.emplace(3, "<< /Type /Page /Parent 2 0 R /MediaBox " + page.media_box + " /Resources " + page.resources +
                         " /Contents 4 0 R " + page.page_keys + ">>");
  objects.emplace(4, pdf_stream("/Filter /FlateDecode", deflated(page.content)));
  objects.emplace(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  std::string out = "%PDF-1.7\n";
  const int size = objects.rbegin()->first + 1;
  std::map<int, std::size_t> offsets;
  for (const auto& [number, body] : objects) {
    offsets[number] = out.size();
    out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(size) + "\n";
  char entry[32];
  for (int i = 0; i < size; ++i) {
    auto at = offsets.find(i);
    if (at == offsets.end()) out += "0000000000 65535 f \n";
    else {
      std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", at->second);
      out += entry;
    }
  }
  out += "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) +
         "\n%%EOF\n";
  return out;
}

}  // namespace kv::test
