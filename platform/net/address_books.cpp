/*
 * Reads a user's address books over CardDAV in two steps: one PROPFIND lists the collections below
 * the home, then one REPORT for each book fetches its cards. Send carries out each request in a
 * session of its own and accepts only a multistatus reply. The parsers work on the reply text
 * alone and compare element names without their prefix. They return an empty list for XML that
 * cannot be read.
 */
#include "platform/net/address_books.h"

#include <pugixml.hpp>

#include <cstring>

#include "platform/net/curl_library.h"

namespace zorv::net {
namespace {

// 64 MiB for each reply; a longer one ends the transfer with an error.
constexpr std::size_t kReplyLimit = 64u << 20;

const char* const kPropfind =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:resourcetype/><d:displayname/></d:prop></d:propfind>";
const char* const kQuery =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<c:addressbook-query xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:carddav\">"
    "<d:prop><d:getetag/><c:address-data/></d:prop></c:addressbook-query>";

// The element's name without its namespace prefix.
const char* LocalName(const pugi::xml_node& node) {
  // The server chooses the prefixes: "d:response", "D:response" and "response" all count as
  // "response".
  const char* name = node.name();
  const char* colon = std::strrchr(name, ':');
  return colon ? colon + 1 : name;
}

// Looks at direct children only. Without a match it returns an empty node, whose text reads as "",
// so callers need no check.
pugi::xml_node Child(const pugi::xml_node& node, const char* local) {
  for (pugi::xml_node child : node.children())
    if (std::strcmp(LocalName(child), local) == 0) return child;
  return {};
}

// Every descendant named `local`, in document order.
void Descendants(const pugi::xml_node& node, const char* local, std::vector<pugi::xml_node>& out) {
  // Adds to `out` without clearing it, and goes on below a match too.
  for (pugi::xml_node child : node.children()) {
    if (std::strcmp(LocalName(child), local) == 0) out.push_back(child);
    Descendants(child, local, out);
  }
}

// "https://host:port" of a URL.
std::string Origin(const std::string& url) {
  const std::size_t scheme = url.find("://");
  const std::size_t slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  return slash == std::string::npos ? url : url.substr(0, slash);
}

// A href that names its own scheme stays as it is; "/ab/1/" takes scheme, host and port from the
// base.
std::string Absolute(const std::string& href, const std::string& base) {
  if (href.find("://") != std::string::npos) return href;
  return Origin(base) + (href.empty() || href[0] != '/' ? "/" : "") + href;
}

// Starts at the first slash after the host; a URL without one has the path "/".
std::string PathOf(const std::string& url) {
  const std::size_t scheme = url.find("://");
  const std::size_t slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  return slash == std::string::npos ? "/" : url.substr(slash);
}

Outcome Send(const std::string& url, const char* method, const char* body, const TransferOptions& options,
             std::string& reply) {
  CurlSession session;
  if (Outcome configured = session.Configure(url, options); configured.failed()) return configured;
  const CurlLibrary& curl = session.library();
  CURL* h = session.handle();
  curl_slist* list = curl.curl_slist_append(nullptr, "Depth: 1");
  // On failure the append returns null and leaves the old list as it was, so the old pointer is
  // kept and still gets freed.
  if (curl_slist* grown = curl.curl_slist_append(list, "Content-Type: application/xml; charset=utf-8")) list = grown;
  // libcurl keeps only the pointer to the list, so it has to live until Perform has returned.
  const CurlList headers(list, {&curl});
  curl.curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  // POSTFIELDS alone would send a POST; this puts the WebDAV method in its place and keeps the
  // body.
  curl.curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method);
  // The body is not copied either; the constants passed here last for the whole run.
  curl.curl_easy_setopt(h, CURLOPT_POSTFIELDS, body);
  curl.curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(std::strlen(body)));
  session.CollectDownload(kReplyLimit);
  const TransferResult result = session.Perform();
  if (!result.ok()) return Outcome::Failed(result.Error);
  // 207 is Multi-Status, the answer WebDAV gives to both requests. Even a plain 200 counts as a
  // failure here.
  if (result.ResponseCode != 207)
    return Outcome::Failed(std::string(method) + " " + PathOf(url) + ": the server answered " +
                           std::to_string(result.ResponseCode));
  reply = session.download();
  return {};
}

}  // namespace

std::vector<AddressBook> ParseCollections(const std::string& multistatus, const std::string& base) {
  std::vector<AddressBook> books;
  pugi::xml_document doc;
  if (!doc.load_buffer(multistatus.data(), multistatus.size())) return books;
  std::vector<pugi::xml_node> responses;
  Descendants(doc, "response", responses);
  for (const pugi::xml_node& response : responses) {
    std::vector<pugi::xml_node> kinds;
    Descendants(response, "addressbook", kinds);
    // The reply also lists the home itself and other kinds of collection; only a response with an
    // addressbook element is a book.
    if (kinds.empty()) continue;
    AddressBook book;
    book.Url = Absolute(Child(response, "href").text().get(), base);
    std::vector<pugi::xml_node> names;
    Descendants(response, "displayname", names);
    if (!names.empty()) book.Name = names.front().text().get();
    if (book.Name.empty()) {
      // "/ab/work/" loses its closing slash and gives "work". For "/" nothing is left, rfind finds
      // nothing, and npos + 1 wraps to 0, so the name stays empty.
      std::string path = PathOf(book.Url);
      while (!path.empty() && path.back() == '/') path.pop_back();
      book.Name = path.substr(path.rfind('/') + 1);
    }
    books.push_back(std::move(book));
  }
  return books;
}

std::vector<std::string> ParseCards(const std::string& multistatus) {
  std::vector<std::string> cards;
  pugi::xml_document doc;
  if (!doc.load_buffer(multistatus.data(), multistatus.size())) return cards;
  std::vector<pugi::xml_node> data;
  Descendants(doc, "address-data", data);
  // Entries without card text are left out.
  for (const pugi::xml_node& node : data)
    if (*node.text().get()) cards.emplace_back(node.text().get());
  return cards;
}

Outcome ReadAddressBooks(const std::string& homeUrl, const TransferOptions& options,
                         std::vector<AddressBook>& books) {
  std::string reply;
  if (Outcome listed = Send(homeUrl, "PROPFIND", kPropfind, options, reply); listed.failed()) return listed;
  books = ParseCollections(reply, homeUrl);
  for (AddressBook& book : books) {
    // The first book that fails ends the whole read; `books` then holds all the books, but cards
    // only for those read before it.
    if (Outcome read = Send(book.Url, "REPORT", kQuery, options, reply); read.failed()) return read;
    book.Cards = ParseCards(reply);
  }
  return {};
}

}  // namespace zorv::net
