#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace yoriba {

// The host's roster payload: the names joined by single LF bytes.
std::string BuildRosterPayload(const std::vector<std::string>& names);
// The size of that payload for nameCount names of nameBytes bytes in all.
size_t RosterPayloadSize(size_t nameCount, size_t nameBytes);

// Whether a roster payload of this many bytes still reaches every guest: its
// line, "@CLIENTS:" and the payload in Base64 with the CR before the LF,
// stays within the line limit.
bool RosterLineFits(size_t payloadSize);

// A guest's nickname list from a roster payload: one item per line, a line
// ending at CR LF, lone CR or lone LF; a break right after another gives an
// empty item, one at the very end adds none; a zero byte ends the payload.
std::vector<std::string> SplitNicknameList(std::string_view payload);

}  // namespace yoriba
