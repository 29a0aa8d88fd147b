// The demo world of the local development backend: one signed-in user and the people, conversations,
// posts, notices and mall around them, as one JSON document (so it loads and saves as a file).
#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace qvl::dev {

using Json = nlohmann::ordered_json;

// Media addresses are stored with this marker in place of the backend's own address; it is replaced when
// an answer or a frame goes out, so a saved file works on any port.
inline constexpr const char *kBaseMarker = "{{dev-base}}";

// The demo user every sign-in becomes.
inline constexpr std::int64_t kMeId = 10001;

// Builds the demo world with message and post times spread over the days before nowMs.
Json createDemoData(std::int64_t nowMs);

// A top-level comment record of a user (their user record) on a post, with no replies yet.
Json commentRecord(std::int64_t id, std::int64_t postId, std::int64_t authorId, const Json &author, const std::string &text,
                   std::int64_t atMs, const char *timeAgo, int likeCount);
// A notice record to a user (userId, the addressee) about another user (targetUserId: who followed, liked or
// commented), sent at atMs; a read one was read an hour later.
Json noticeRecord(std::int64_t id, int category, const std::string &code, std::int64_t to, std::int64_t from,
                  const std::string &title, const std::string &content, const std::string &refId, bool read,
                  std::int64_t atMs);

// Local time text "yyyy-MM-dd HH:mm:ss" (posts, comments, notices) and ISO-8601 (mall and addresses).
QString timeText(std::int64_t ms);
QString isoText(std::int64_t ms);

} // namespace qvl::dev
