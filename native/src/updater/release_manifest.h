// The release manifest ("latest.json") and release version numbers. Plain values; no function
// throws.
#pragma once

#include <string>

#include "core/expected.h"
#include "json/json.h"

namespace kv {

// "1.2.3", optionally with a leading "v" and a "-label" pre-release suffix.
struct ReleaseVersion {
  int major = 0, minor = 0, patch = 0;
  std::string pre;  // empty for a release
};

Expected<ReleaseVersion, std::string> parse_release_version(const std::string& text);

// Negative, zero or positive as a is older than, the same as or newer than b; a pre-release
// comes before its release.
int compare_release_versions(const ReleaseVersion& a, const ReleaseVersion& b);

struct ReleaseManifest {
  std::string version;
  std::string notes;
  std::string date;
  std::string url;        // the package of this platform
  std::string signature;  // the package's minisign signature file (text, or that text in base64)
  Json raw;               // the manifest as received
};

// The platform key of this build, e.g. "linux-x86_64".
std::string release_platform_key();

// {"version", "notes", "pub_date", "platforms": {<key>: {"url", "signature"}}}; the error names
// what is missing.
Expected<ReleaseManifest, std::string> parse_release_manifest(const std::string& text, const std::string& platform);

}  // namespace kv
