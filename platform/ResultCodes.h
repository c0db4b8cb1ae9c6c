#pragma once
// Result codes of the display and movie services, kept as the original platform's values so that
// error messages can carry their symbolic names.
#include <cstdint>
#include <string>

namespace kestrel {

using HResult = int32_t;

constexpr HResult S_OK_RESULT = 0;
constexpr HResult E_FAIL_RESULT = static_cast<HResult>(0x80004005u);
constexpr HResult E_OUTOFMEMORY_RESULT = static_cast<HResult>(0x8007000Eu);

constexpr HResult MakeDirectDrawResult(uint32_t code) { return static_cast<HResult>(0x88760000u | code); }

constexpr HResult DDERR_GENERIC = E_FAIL_RESULT;
constexpr HResult DDERR_INVALIDMODE = MakeDirectDrawResult(120);
constexpr HResult DDERR_NODIRECTDRAWHW = MakeDirectDrawResult(563);
constexpr HResult DDERR_UNSUPPORTEDMODE = MakeDirectDrawResult(590);

constexpr HResult VFW_E_NOT_FOUND = static_cast<HResult>(0x80040216u);
constexpr HResult VFW_E_CANNOT_RENDER = static_cast<HResult>(0x80040218u);
constexpr HResult VFW_E_UNKNOWN_FILE_TYPE = static_cast<HResult>(0x80040240u);

// "DDERR_" plus the symbolic name of a display result, or the system text for E_FAIL.
std::string DirectDrawErrorName(HResult code);
// "VFW_E_" plus the symbolic name of a movie result, or the system text for E_FAIL.
std::string DirectShowErrorName(HResult code);
// The system's message text for E_FAIL.
std::string UnspecifiedErrorText();

}  // namespace kestrel
