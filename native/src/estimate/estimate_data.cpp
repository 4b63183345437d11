/*
 * Maps the estimate's JSON onto its structs, with one overload per struct pairing each key with a
 * field. The JSON is handed over only in the closing read(v), so the calls before it just bind
 * keys to fields. EstimateData is the outermost struct, the type the command requests for its
 * "data" argument, and it holds the others.
 */
#include "estimate/estimate_data.h"

#include "json/struct_reader.h"

namespace kv {

// Of the logo keys, load_company_logo looks only at logoPath; leaving it out gives an estimate
// without a logo.
std::optional<std::string> read_json(const Json& v, CompanyInfo& out) {
  return StructReader("CompanyInfo")
      .required("name", out.name)
      .required("address", out.address)
      .required("city", out.city)
      .required("state", out.state)
      .required("zip", out.zip)
      .required("phone", out.phone)
      .optional("taxPercent", out.tax_percent)
      .optional("logoPath", out.logo_path)
      .optional("logoMimeType", out.logo_mime_type)
      .optional("logoFileName", out.logo_file_name)
      .optional("logoWidth", out.logo_width)
      .optional("logoHeight", out.logo_height)
      .read(v);
}

std::optional<std::string> read_json(const Json& v, JobInfo& out) {
  return StructReader("JobInfo")
      .required("estimateNumber", out.estimate_number)
      .required("date", out.date)
      .optional("dateDisplay", out.date_display)
      .required("clientName", out.client_name)
      .required("clientCompany", out.client_company)
      .required("clientAddress", out.client_address)
      .required("clientCity", out.client_city)
      .required("clientState", out.client_state)
      .required("clientZip", out.client_zip)
      .optional("clientPhone", out.client_phone)
      .required("description", out.description)
      .optional("includeTax", out.include_tax)
      .optional("includeSubItems", out.include_sub_items)
      .optional("notes", out.notes)
      .optional("validFor", out.valid_for)
      .read(v);
}

// Quantity, price and total are bound separately and nothing here multiplies them: 2, 5 and 10 are
// three values taken as sent.
std::optional<std::string> read_json(const Json& v, EstimateItem& out) {
  return StructReader("EstimateItem")
      .required("description", out.description)
      .required("quantity", out.quantity)
      .optional("quantityDisplay", out.quantity_display)
      .required("price", out.price)
      .required("total", out.total)
      .required("group", out.group)
      .optional("unit", out.unit)
      .read(v);
}

// No key is optional, so an estimate without tax must still send "tax".
std::optional<std::string> read_json(const Json& v, EstimateTotals& out) {
  return StructReader("EstimateTotals")
      .required("itemsSubtotal", out.items_subtotal)
      .required("adjustments", out.adjustments)
      .required("tax", out.tax)
      .required("grandTotal", out.grand_total)
      .read(v);
}

// All four parts are required; making another key required here or in a nested struct turns away
// callers that omit it.
std::optional<std::string> read_json(const Json& v, EstimateData& out) {
  return StructReader("EstimateData")
      .required("company", out.company)
      .required("job", out.job)
      .required("items", out.items)
      .required("totals", out.totals)
      .read(v);
}

}  // namespace kv
