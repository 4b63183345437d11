// The addresses of the hosted services the front end may reach. Each is a host name (no scheme,
// no path); an empty one means the service is not configured and nothing is granted for it.
#pragma once

#include <string>

namespace kv {

struct ServiceHosts {
  std::string identity;           // the identity service's own origin
  std::string identity_api;       // the identity vendor's back-end API
  std::string identity_dev_zone;  // parent domain of the vendor's development instances
  std::string identity_images;    // the identity vendor's image host
  std::string backend;            // the backend deployment (https and wss)
  std::string dashboard;          // the backend vendor's dashboard (only below "/t/")
  std::string bot_challenge;      // the bot-challenge service
  std::string release;            // the host of the release manifest
};

// A host setting is usable only when it is a plain DNS name or IPv4 text (letters, digits, '-'
// and '.', not starting or ending with '.'); anything else is treated as empty.
bool is_plain_host(const std::string& host);

}  // namespace kv
