#pragma once

namespace remote
{
/** Names of the unit model's parameters that the user-IR classes share. */
inline constexpr const char* speaker0FilenameParameterName = "speaker_filename0";
inline constexpr const char* speaker1FilenameParameterName = "speaker_filename1";
inline constexpr const char* wave0ParameterName = "wave0";
inline constexpr const char* wave1ParameterName = "wave1";
inline constexpr const char* wave0BankParameterName = "wave0-bank";
inline constexpr const char* wave1BankParameterName = "wave1-bank";
} // namespace remote
