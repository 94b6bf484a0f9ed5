/*
 * Turns request bodies, query parameters and file names into checked values. objectBody() comes
 * first and guarantees an object, on which the field readers then look up their names. A value of
 * the wrong type or outside its range raises a bad request that quotes the expectation, rather
 * than falling back to a default. The two functions for names never refuse: they shorten or
 * replace instead.
 */
#include "serve/request_fields.h"

#include <charconv>
#include <cmath>

#include "serve/api_error.h"

namespace exameval::serve {

namespace {

constexpr double kMaxSeconds = 24 * 3600;
constexpr std::int64_t kMaxThreads = 256;

}  // namespace

Json objectBody(const std::string& body) {
  if (body.find_first_not_of(" \t\r\n") == std::string::npos) return Json::object();
  // The false turns exceptions off, so malformed text comes back as a discarded value and gets the
  // same reply as valid JSON that is not an object.
  Json parsed = Json::parse(body, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object())
    throw badRequest("expected a JSON object as the request's body");
  return parsed;
}

std::optional<std::int64_t> optionalInteger(const Json& body, const char* name) {
  const auto it = body.find(name);
  if (it == body.end() || it->is_null()) return std::nullopt;
  // Unsigned values above INT64_MAX are refused, as the conversion would change them:
  // 9223372036854775808 is an error. So is 1.0, which JSON parsing stores as a floating-point
  // number.
  if (it->is_number_integer() &&
      (!it->is_number_unsigned() || it->get<std::uint64_t>() <= std::uint64_t{INT64_MAX}))
    return it->get<std::int64_t>();
  throw badRequest(std::string("expected \"") + name + "\" to be an integer, found " + it->dump());
}

std::int64_t integerField(const Json& body, const char* name) {
  const std::optional<std::int64_t> value = optionalInteger(body, name);
  if (!value) throw badRequest(std::string("expected \"") + name + "\": an integer");
  return *value;
}

// Null counts as missing and gives the fallback; 0, 1 and "true" are refused.
bool booleanField(const Json& body, const char* name, bool otherwise) {
  const auto it = body.find(name);
  if (it == body.end() || it->is_null()) return otherwise;
  if (!it->is_boolean())
    throw badRequest(std::string("expected \"") + name + "\" to be true or false, found " +
                     it->dump());
  return it->get<bool>();
}

std::string stringField(const Json& body, const char* name) {
  const auto it = body.find(name);
  if (it == body.end() || !it->is_string())
    throw badRequest(std::string("expected \"") + name + "\": a string");
  return it->get<std::string>();
}

SolveRequest solveRequest(const Json& body) {
  SolveRequest request;
  if (const auto it = body.find("seconds"); it != body.end() && !it->is_null()) {
    if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() <= 0 ||
        it->get<double>() > kMaxSeconds) {
      throw badRequest("expected \"seconds\" from above 0 to 86400, found " + it->dump());
    }
    request.seconds = it->get<double>();
  }
  if (const auto steps = optionalInteger(body, "steps")) {
    if (*steps < 1)
      throw badRequest("expected \"steps\" of 1 or more, found " + std::to_string(*steps));
    request.steps = *steps;
    // Steps alone end a repeatable search: no clock unless one is asked for.
    if (body.find("seconds") == body.end()) request.seconds = 0;
  }
  // A request without "threads" gets 0, all cores, and not the default of 1 in SolveRequest.
  const std::int64_t threads = optionalInteger(body, "threads").value_or(0);
  if (threads < 0 || threads > kMaxThreads)
    throw badRequest("expected \"threads\" from 0 (all cores) to 256, found " +
                     std::to_string(threads));
  request.threads = static_cast<unsigned>(threads);
  const std::int64_t seed = optionalInteger(body, "seed").value_or(1);
  // Checked before the cast, which would turn -1 into the largest unsigned value.
  if (seed < 0) throw badRequest("expected \"seed\" of 0 or more, found " + std::to_string(seed));
  request.seed = static_cast<std::uint64_t>(seed);
  return request;
}

std::int64_t integerParameter(const std::string& name, const std::string& text) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  // from_chars skips no blanks and stops at the first character that does not belong, so " 5",
  // "+5" and "12x" all fail, as does a number too large for 64 bits. The message quotes at most 40
  // bytes of the text.
  if (text.empty() || error != std::errc() || at != end)
    throw badRequest("expected " + name + "=INTEGER, found '" + text.substr(0, 40) + "'");
  return value;
}

std::string uploadName(const std::string& filename, const std::string& field) {
  // Looks for both separators, whatever system this runs on: "exams\set7.exam" becomes
  // "set7.exam". A name that ends in a separator leaves nothing, and the field's name is used.
  const std::size_t slash = filename.find_last_of("/\\");
  std::string name = slash == std::string::npos ? filename : filename.substr(slash + 1);
  if (name.size() > 100) name.resize(100);
  return name.empty() ? field : name;
}

std::string downloadName(const std::string& name) {
  std::string safe;
  for (const char c : name) {
    // Works byte by byte, so "my set.sol" becomes "my_set.sol" and a letter of two bytes becomes
    // two underscores.
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-' || c == '_';
    safe += plain ? c : '_';
  }
  // Avoids an empty name and a leading dot: ".sol" becomes "timetable.sol".
  return safe.empty() || safe[0] == '.' ? "timetable" + safe : safe;
}

}  // namespace exameval::serve
