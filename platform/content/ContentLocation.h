#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// Where content bytes come from: a file on this machine or an http(s) URL. Nothing else is
// ever read, and nothing read is ever run.
struct ContentAddress {
  enum class Kind { File, Remote };
  Kind kind = Kind::File;
  std::string value;  // a local path, or the URL
  bool IsRemote() const { return kind == Kind::Remote; }
};

using PropertyMap = std::map<std::string, std::string, std::less<>>;

bool IsRemoteLocation(std::string_view location);

// Fills "{Name}" from the properties. False with a message for an unknown name or an
// unclosed brace.
bool SubstituteProperties(std::string_view text, const PropertyMap& properties, std::string& out, std::string& error);

// The folder of a location (everything before its last "/"), without a trailing "/".
std::string LocationFolder(std::string_view location);
// base, one trailing "/" dropped, then "/", then the relative part.
std::string JoinLocation(std::string_view base, std::string_view relative);

// A location the host gives (trusted): a folder path, a file:// URL or an http(s) URL.
// Other schemes are refused, and so is what every location under it would be refused for: a
// ".." step (also percent-encoded), a backslash or a control character, another machine.
bool ParseHostLocation(std::string_view location, ContentAddress& out, std::string& error);

// Whether a content base (or catalog location) is one the loads under it accept: the one rule
// that the catalog handler's check and the content system's loads share (ParseHostLocation's).
// False with the reason.
bool CheckContentBase(std::string_view base, std::string& error);

// A location read from a catalog, properties already filled. Relative ones are joined to the
// catalog's folder. A local result must lie, by its real path (symbolic links followed), inside
// the catalog's folder or one of the trusted folders (the cache, local property values); it is
// given as that real path. A ".." step, a backslash or a scheme other than http(s) and file is
// refused.
bool ResolveCatalogLocation(std::string_view location, const ContentAddress& catalogFolder,
                            std::span<const std::string> trustedFolders, ContentAddress& out, std::string& error);

// Bundle names become cache file names: letters, digits, '-', '_' and '.', not starting with
// '.', at most 128 characters.
bool IsSafeBundleName(std::string_view name);

// The absolute path with every symbolic link of its existing part followed, made lexically
// normal; empty when it cannot be worked out.
std::string RealPath(std::string_view path);

// True when the real path of `path` lies inside the real path of `folder` (RealPath of both),
// so a link that leads out of the folder is outside it.
bool IsInsideFolder(std::string_view path, std::string_view folder);

}  // namespace platform
