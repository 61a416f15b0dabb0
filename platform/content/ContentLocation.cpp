/*
 * Decides which locations may be read and turns them into a local path or a URL. ParseHostLocation
 * takes locations from the host program and lets them point to any folder; ResolveCatalogLocation
 * takes those written in a catalog and keeps local ones within known folders. Both run CheckSteps
 * on the path for '..' steps, and local catalog locations are then judged by their real path
 * through RealPath and IsInsideFolder.
 */
#include "platform/content/ContentLocation.h"

#include <cctype>
#include <filesystem>

#include <fmt/format.h>

#include "platform/base/TextForms.h"

namespace platform {
namespace {

// "http" for "http://x"; empty when the text has no scheme before its first '/'.
std::string_view SchemeOf(std::string_view s) {
  // A colon after the first slash belongs to the path, so 'dir/a:b' has no scheme. The rest must
  // start with a letter and hold only letters, digits, '+', '-' and '.'; otherwise the text is
  // taken as a plain path.
  auto colon = s.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  auto slash = s.find('/');
  if (slash != std::string_view::npos && slash < colon) return {};
  if (!std::isalpha(static_cast<unsigned char>(s[0]))) return {};
  for (std::size_t i = 1; i < colon; ++i) {
    char c = s[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
  }
  return s.substr(0, colon);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes once: '%2e%2e' becomes '..', but '%252e' becomes '%2e' and no further. A broken escape
// such as '%zz' or a cut-off '%2' is kept as it stands.
std::string PercentDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// Refuses what could climb out of a folder or confuse a path: "..", backslashes, control
// characters (also when percent-encoded).
bool CheckSteps(std::string_view location, std::string_view path, std::string& error) {
  // Only whole steps count: 'a/%2e%2e/b' is refused, while 'a..b/c' passes. The location argument
  // serves the message only, since path may be just a part of it. The decoded text is used for the
  // test and then dropped.
  const std::string decoded = PercentDecode(path);
  for (char c : decoded) {
    // The cast keeps bytes from 0x80 up, as in UTF-8 names, from comparing as negative and so as
    // control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == '\\') {
      error = fmt::format("location '{}' holds a backslash or a control character", location);
      return false;
    }
  }
  for (const auto& step : Split(decoded, '/')) {
    if (step == "..") {
      error = fmt::format("location '{}' steps out of its folder ('..')", location);
      return false;
    }
  }
  return true;
}

// The path part of an http(s) URL: after the authority, before any query or fragment.
std::string_view UrlPath(std::string_view url) {
  auto start = url.find("://");
  if (start == std::string_view::npos) return url;
  auto slash = url.find('/', start + 3);
  if (slash == std::string_view::npos) return {};
  auto end = url.find_first_of("?#", slash);
  return url.substr(slash, end == std::string_view::npos ? std::string_view::npos : end - slash);
}

bool FileUrlPath(std::string_view url, std::string& out, std::string& error) {
  std::string_view rest = url.substr(std::string_view("file://").size());
  if (!rest.empty() && rest[0] != '/') {
    // file://host/path: only this machine.
    auto slash = rest.find('/');
    std::string_view host = rest.substr(0, slash);
    if (!EqualsIgnoreCase(host, "localhost")) {
      error = fmt::format("location '{}' names another machine", url);
      return false;
    }
    rest = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
  }
  out = PercentDecode(rest);
  if (out.empty()) {
    error = fmt::format("location '{}' has no path", url);
    return false;
  }
  return true;
}

}  // namespace

bool IsRemoteLocation(std::string_view location) {
  auto scheme = SchemeOf(location);
  return (EqualsIgnoreCase(scheme, "http") || EqualsIgnoreCase(scheme, "https")) &&
         location.substr(scheme.size()).starts_with("://");
}

// Replaces each '{name}' by its property: with root set to '/srv', '{root}/a' becomes '/srv/a'.
// Inserted values are not searched for further braces, so a property cannot refer to another. On
// failure out holds the part built so far and must not be used.
bool SubstituteProperties(std::string_view text, const PropertyMap& properties, std::string& out, std::string& error) {
  out.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    auto open = text.find('{', i);
    if (open == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, open - i));
    auto close = text.find('}', open + 1);
    if (close == std::string_view::npos) {
      error = fmt::format("location '{}' has an unclosed '{{'", text);
      return false;
    }
    std::string_view name = text.substr(open + 1, close - open - 1);
    auto it = properties.find(name);
    if (it == properties.end()) {
      error = fmt::format("location '{}' uses the unset property '{}'", text, name);
      return false;
    }
    out.append(it->second);
    i = close + 1;
  }
  return true;
}

// 'a/b.json' gives 'a', '/b.json' gives '/' and 'b.json' gives '.', so the result is never empty.
std::string LocationFolder(std::string_view location) {
  auto slash = location.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(location.substr(0, slash));
}

std::string JoinLocation(std::string_view base, std::string_view relative) {
  if (base.empty()) return std::string(relative);
  // Removes one slash so that the join does not double it: 'a/' with './b' gives 'a/b', and '/'
  // with 'b' gives '/b'.
  if (base.back() == '/') base.remove_suffix(1);
  while (relative.starts_with("./")) relative.remove_prefix(2);
  return fmt::format("{}/{}", base, relative);
}

// There is no folder test here, unlike in ResolveCatalogLocation. A plain path is checked in
// decoded form but passed on as written, while a file URL is passed on decoded.
bool ParseHostLocation(std::string_view location, ContentAddress& out, std::string& error) {
  if (location.empty()) return error = "empty location", false;
  auto scheme = SchemeOf(location);
  if (scheme.empty()) {
    // The same step rule as the locations read under it: a base the loads would refuse is
    // refused here, before anything is read from it.
    if (!CheckSteps(location, location, error)) return false;
    out = {ContentAddress::Kind::File, std::string(location)};
    return true;
  }
  if (IsRemoteLocation(location)) {
    if (!CheckSteps(location, UrlPath(location), error)) return false;
    out = {ContentAddress::Kind::Remote, std::string(location)};
    return true;
  }
  if (EqualsIgnoreCase(scheme, "file") && location.substr(scheme.size()).starts_with("://")) {
    std::string path;
    // The path is already decoded here and CheckSteps decodes it once more, so a doubly encoded
    // '%252e%252e' step is refused too.
    if (!FileUrlPath(location, path, error) || !CheckSteps(location, path, error)) return false;
    out = {ContentAddress::Kind::File, path};
    return true;
  }
  error = fmt::format("location '{}' uses the scheme '{}'; only folders, file:// and http(s):// are read", location,
                      scheme);
  return false;
}

bool CheckContentBase(std::string_view base, std::string& error) {
  ContentAddress ignored;
  return ParseHostLocation(base, ignored, error);
}

bool ResolveCatalogLocation(std::string_view location, const ContentAddress& catalogFolder,
                            std::span<const std::string> trustedFolders, ContentAddress& out, std::string& error) {
  if (location.empty()) return error = "empty location", false;
  auto scheme = SchemeOf(location);
  std::string path;
  if (!scheme.empty()) {
    if (IsRemoteLocation(location)) {
      if (!CheckSteps(location, UrlPath(location), error)) return false;
      out = {ContentAddress::Kind::Remote, std::string(location)};
      return true;
    }
    if (!EqualsIgnoreCase(scheme, "file") || !location.substr(scheme.size()).starts_with("://")) {
      error = fmt::format("location '{}' uses the scheme '{}'; only http(s):// is fetched", location, scheme);
      return false;
    }
    if (!FileUrlPath(location, path, error)) return false;
  } else if (location.front() == '/') {
    path = std::string(location);
  } else {
    if (!CheckSteps(location, location, error)) return false;
    std::string joined = JoinLocation(catalogFolder.value, location);
    if (catalogFolder.IsRemote()) {
      out = {ContentAddress::Kind::Remote, std::move(joined)};
      return true;
    }
    path = std::move(joined);
  }
  // Run on the final path, since absolute paths and file URLs have not been through this check
  // yet.
  if (!CheckSteps(location, path, error)) return false;
  // Judged (and later read) by its real path, so a symbolic link cannot lead out of the folders.
  std::string real = RealPath(path);
  // A remote catalog has no local folder of its own, so its local paths pass only through the
  // trusted folders. A path that could not be resolved is empty and lies inside none.
  bool inside = !catalogFolder.IsRemote() && IsInsideFolder(real, catalogFolder.value);
  // Empty entries are skipped, so a folder that is not set admits nothing.
  for (const auto& f : trustedFolders) inside = inside || (!f.empty() && IsInsideFolder(real, f));
  if (!inside) {
    error = fmt::format("location '{}' lies outside the content folder and the download cache", location);
    return false;
  }
  out = {ContentAddress::Kind::File, std::move(real)};
  return true;
}

// The name ends up in a cache file name, so it may hold no separator, no leading dot and no '..'.
// 'ui_main-2.v1' passes; 'a/b', '.x' and 'a..b' do not.
bool IsSafeBundleName(std::string_view name) {
  if (name.empty() || name.size() > 128 || name.front() == '.') return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') return false;
  return name.find("..") == std::string_view::npos;
}

std::string RealPath(std::string_view path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // weakly_canonical follows the links in the part of the path that exists and keeps the rest, so
  // a file not yet written can be judged as well.
  fs::path p = fs::weakly_canonical(fs::absolute(fs::path(path), ec), ec);
  if (ec) return {};
  return p.lexically_normal().string();
}

// Compares step by step, not as text: '/data/cache2/x' starts with the text '/data/cache' but is
// not inside that folder. The folder itself counts as inside. Both sides are resolved first, so
// links and relative forms compare alike, and a side that cannot be resolved gives false.
bool IsInsideFolder(std::string_view path, std::string_view folder) {
  namespace fs = std::filesystem;
  const std::string realPath = RealPath(path), realFolder = RealPath(folder);
  if (realPath.empty() || realFolder.empty()) return false;
  fs::path p(realPath), f(realFolder);
  auto pi = p.begin();
  for (auto fi = f.begin(); fi != f.end(); ++fi) {
    if (fi->empty()) continue;  // the empty last step of "a/b/"
    if (pi == p.end() || *pi != *fi) return false;
    ++pi;
  }
  return true;
}

}  // namespace platform
