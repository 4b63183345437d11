/*
 * Builds one WebKit response from a status, headers and a shared body, and finishes the request
 * with it. The body stays alive through a chain of owners: the stream holds the GBytes, and the
 * GBytes holds a heap copy of the SharedBytes handle.
 */
#include "shell/scheme_response.h"

#include "shell/scheme_body_stream.h"

namespace kv {

void finish_scheme_request(WebKitURISchemeRequest* request, int status, const Headers& headers, SharedBytes body) {
  // WebKit may read after this function has returned; the free function deletes this copy with the
  // last GBytes reference.
  auto* keep = new SharedBytes(body);
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer p) { delete static_cast<SharedBytes*>(p); }, keep);
  GInputStream* stream = scheme_body_stream_new(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body->size()));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [k, v] : headers) {
    soup_message_headers_append(h, k.c_str(), v.c_str());
    if (k == "Content-Type") webkit_uri_scheme_response_set_content_type(response, v.c_str());
  }
  // The page reads a body of announced length into one buffer as it arrives.
  soup_message_headers_set_content_length(h, static_cast<goffset>(body->size()));
  // The response takes ownership of h, so h is not released below.
  webkit_uri_scheme_response_set_http_headers(response, h);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace kv
