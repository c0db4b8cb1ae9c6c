/*
 * Turns numeric result codes into the symbolic names that error messages show. Two constant tables
 * pair codes with name stems; one template searches either of them from the top, puts the family's
 * prefix before the stem it finds, and falls back to a fixed text for a code the table lacks. The
 * two public lookups differ just in the table and prefix they pass to that search. Nothing here
 * keeps state, so calls may come in any order.
 */
#include "platform/ResultCodes.h"

#include <array>
#include <utility>

namespace kestrel {

namespace {

// The literals are unsigned because these values have the top bit set and do not fit a positive
// int32_t. The cast keeps the bits and yields a negative number: 0x800401F0 becomes -2147221008,
// which is also how such a code looks when printed in decimal.
constexpr HResult kCoNotInitialized = static_cast<HResult>(0x800401F0u);
constexpr HResult kNotImplemented = static_cast<HResult>(0x80004001u);
constexpr HResult kInvalidArgument = static_cast<HResult>(0x80070057u);

// One table row. The stem is stored without its prefix, which Lookup adds, and it points at a
// string literal, so a row owns nothing and the tables can be compile-time constants.
struct Name {
  HResult code;
  const char* name;
};

// Keeps the rows below short. The decimal code lands in the low 16 bits under 0x8876: DD(120) is
// 0x88760078, the same value as DDERR_INVALIDMODE. A code must stay below 65536, or the OR would
// alter the upper half.
constexpr HResult DD(uint32_t code) { return MakeDirectDrawResult(code); }

// The rows before DD(5) are general system codes without the 0x8876 upper half, so they are given
// as whole values. As E_FAIL_RESULT has a row here, it comes out as "DDERR_GENERIC" and not as the
// fallback text. Codes must stay distinct: with a duplicate, the upper row would hide the lower
// one.
constexpr Name kDirectDrawNames[] = {
    {kNotImplemented, "UNSUPPORTED"},
    {E_FAIL_RESULT, "GENERIC"},
    {kCoNotInitialized, "NOTINITIALIZED"},
    {E_OUTOFMEMORY_RESULT, "OUTOFMEMORY"},
    {kInvalidArgument, "INVALIDPARAMS"},
    {DD(5), "ALREADYINITIALIZED"},
    {DD(10), "CANNOTATTACHSURFACE"},
    {DD(20), "CANNOTDETACHSURFACE"},
    {DD(40), "CURRENTLYNOTAVAIL"},
    {DD(55), "EXCEPTION"},
    {DD(90), "HEIGHTALIGN"},
    {DD(95), "INCOMPATIBLEPRIMARY"},
    {DD(100), "INVALIDCAPS"},
    {DD(110), "INVALIDCLIPLIST"},
    {DD(120), "INVALIDMODE"},
    {DD(130), "INVALIDOBJECT"},
    {DD(145), "INVALIDPIXELFORMAT"},
    {DD(150), "INVALIDRECT"},
    {DD(160), "LOCKEDSURFACES"},
    {DD(170), "NO3D"},
    {DD(180), "NOALPHAHW"},
    {DD(205), "NOCLIPLIST"},
    {DD(210), "NOCOLORCONVHW"},
    {DD(212), "NOCOOPERATIVELEVELSET"},
    {DD(215), "NOCOLORKEY"},
    {DD(220), "NOCOLORKEYHW"},
    {DD(222), "NODIRECTDRAWSUPPORT"},
    {DD(225), "NOEXCLUSIVEMODE"},
    {DD(230), "NOFLIPHW"},
    {DD(240), "NOGDI"},
    {DD(250), "NOMIRRORHW"},
    {DD(255), "NOTFOUND"},
    {DD(260), "NOOVERLAYHW"},
    {DD(280), "NORASTEROPHW"},
    {DD(290), "NOROTATIONHW"},
    {DD(310), "NOSTRETCHHW"},
    {DD(316), "NOT4BITCOLOR"},
    {DD(317), "NOT4BITCOLORINDEX"},
    {DD(320), "NOT8BITCOLOR"},
    {DD(330), "NOTEXTUREHW"},
    {DD(335), "NOVSYNCHW"},
    {DD(340), "NOZBUFFERHW"},
    {DD(350), "NOZOVERLAYHW"},
    {DD(360), "OUTOFCAPS"},
    {DD(380), "OUTOFVIDEOMEMORY"},
    {DD(382), "OVERLAYCANTCLIP"},
    {DD(384), "OVERLAYCOLORKEYONLYONEACTIVE"},
    {DD(387), "PALETTEBUSY"},
    {DD(400), "COLORKEYNOTSET"},
    {DD(410), "SURFACEALREADYATTACHED"},
    {DD(420), "SURFACEALREADYDEPENDENT"},
    {DD(430), "SURFACEBUSY"},
    {DD(435), "CANTLOCKSURFACE"},
    {DD(440), "SURFACEISOBSCURED"},
    {DD(450), "SURFACELOST"},
    {DD(460), "SURFACENOTATTACHED"},
    {DD(470), "TOOBIGHEIGHT"},
    {DD(480), "TOOBIGSIZE"},
    {DD(490), "TOOBIGWIDTH"},
    {DD(510), "UNSUPPORTEDFORMAT"},
    {DD(520), "UNSUPPORTEDMASK"},
    {DD(537), "VERTICALBLANKINPROGRESS"},
    {DD(540), "WASSTILLDRAWING"},
    {DD(560), "XALIGN"},
    {DD(561), "INVALIDDIRECTDRAWGUID"},
    {DD(562), "DIRECTDRAWALREADYCREATED"},
    {DD(563), "NODIRECTDRAWHW"},
    {DD(564), "PRIMARYSURFACEALREADYEXISTS"},
    {DD(565), "NOEMULATION"},
    {DD(566), "REGIONTOOSMALL"},
    {DD(567), "CLIPPERISUSINGHWND"},
    {DD(568), "NOCLIPPERATTACHED"},
    {DD(569), "NOHWND"},
    {DD(570), "HWNDSUBCLASSED"},
    {DD(571), "HWNDALREADYSET"},
    {DD(572), "NOPALETTEATTACHED"},
    {DD(573), "NOPALETTEHW"},
    {DD(574), "BLTFASTCANTCLIP"},
    {DD(575), "NOBLTHW"},
    {DD(576), "NODDROPSHW"},
    {DD(577), "OVERLAYNOTVISIBLE"},
    {DD(578), "NOOVERLAYDEST"},
    {DD(579), "INVALIDPOSITION"},
    {DD(580), "NOTAOVERLAYSURFACE"},
    {DD(581), "EXCLUSIVEMODEALREADYSET"},
    {DD(582), "NOTFLIPPABLE"},
    {DD(583), "CANTDUPLICATE"},
    {DD(584), "NOTLOCKED"},
    {DD(585), "CANTCREATEDC"},
    {DD(586), "NODC"},
    {DD(587), "WRONGMODE"},
    {DD(588), "IMPLICITLYCREATED"},
    {DD(589), "NOTPALETTIZED"},
    {DD(590), "UNSUPPORTEDMODE"},
    {DD(591), "NOMIPMAPHW"},
    {DD(592), "INVALIDSURFACETYPE"},
    {DD(620), "DCALREADYCREATED"},
    {DD(640), "CANTPAGELOCK"},
    {DD(660), "CANTPAGEUNLOCK"},
    {DD(680), "NOTPAGELOCKED"},
};

// Same idea as DD, but with the upper half 0x8004 and the low part in hexadecimal: VFW(0x216) is
// 0x80040216, which is VFW_E_NOT_FOUND.
constexpr HResult VFW(uint32_t low) { return static_cast<HResult>(0x80040000u | low); }

// The numbering has gaps (0x237 and 0x242 have no row), so a row's position cannot be computed
// from its code and the table has to be searched. General codes such as E_FAIL_RESULT have no row
// here and end in the fallback text.
constexpr Name kDirectShowNames[] = {
    {VFW(0x200), "INVALIDMEDIATYPE"},
    {VFW(0x201), "INVALIDSUBTYPE"},
    {VFW(0x202), "NEED_OWNER"},
    {VFW(0x203), "ENUM_OUT_OF_SYNC"},
    {VFW(0x204), "ALREADY_CONNECTED"},
    {VFW(0x205), "FILTER_ACTIVE"},
    {VFW(0x206), "NO_TYPES"},
    {VFW(0x207), "NO_ACCEPTABLE_TYPES"},
    {VFW(0x208), "INVALID_DIRECTION"},
    {VFW(0x209), "NOT_CONNECTED"},
    {VFW(0x20A), "NO_ALLOCATOR"},
    {VFW(0x20B), "RUNTIME_ERROR"},
    {VFW(0x20C), "BUFFER_NOTSET"},
    {VFW(0x20D), "BUFFER_OVERFLOW"},
    {VFW(0x20E), "BADALIGN"},
    {VFW(0x20F), "ALREADY_COMMITTED"},
    {VFW(0x210), "BUFFERS_OUTSTANDING"},
    {VFW(0x211), "NOT_COMMITTED"},
    {VFW(0x212), "SIZENOTSET"},
    {VFW(0x213), "NO_CLOCK"},
    {VFW(0x214), "NO_SINK"},
    {VFW(0x215), "NO_INTERFACE"},
    {VFW(0x216), "NOT_FOUND"},
    {VFW(0x217), "CANNOT_CONNECT"},
    {VFW(0x218), "CANNOT_RENDER"},
    {VFW(0x219), "CHANGING_FORMAT"},
    {VFW(0x21A), "NO_COLOR_KEY_SET"},
    {VFW(0x21B), "NOT_OVERLAY_CONNECTION"},
    {VFW(0x21C), "NOT_SAMPLE_CONNECTION"},
    {VFW(0x21D), "PALETTE_SET"},
    {VFW(0x21E), "COLOR_KEY_SET"},
    {VFW(0x21F), "NO_COLOR_KEY_FOUND"},
    {VFW(0x220), "NO_PALETTE_AVAILABLE"},
    {VFW(0x221), "NO_DISPLAY_PALETTE"},
    {VFW(0x222), "TOO_MANY_COLORS"},
    {VFW(0x223), "STATE_CHANGED"},
    {VFW(0x224), "NOT_STOPPED"},
    {VFW(0x225), "NOT_PAUSED"},
    {VFW(0x226), "NOT_RUNNING"},
    {VFW(0x227), "WRONG_STATE"},
    {VFW(0x228), "START_TIME_AFTER_END"},
    {VFW(0x229), "INVALID_RECT"},
    {VFW(0x22A), "TYPE_NOT_ACCEPTED"},
    {VFW(0x22B), "SAMPLE_REJECTED"},
    {VFW(0x22C), "SAMPLE_REJECTED_EOS"},
    {VFW(0x22D), "DUPLICATE_NAME"},
    {VFW(0x22E), "TIMEOUT"},
    {VFW(0x22F), "INVALID_FILE_FORMAT"},
    {VFW(0x230), "ENUM_OUT_OF_RANGE"},
    {VFW(0x231), "CIRCULAR_GRAPH"},
    {VFW(0x232), "NOT_ALLOWED_TO_SAVE"},
    {VFW(0x233), "TIME_ALREADY_PASSED"},
    {VFW(0x234), "ALREADY_CANCELLED"},
    {VFW(0x235), "CORRUPT_GRAPH_FILE"},
    {VFW(0x236), "ADVISE_ALREADY_SET"},
    {VFW(0x238), "NO_MODEX_AVAILABLE"},
    {VFW(0x239), "NO_ADVISE_SET"},
    {VFW(0x23A), "NO_FULLSCREEN"},
    {VFW(0x23B), "IN_FULLSCREEN_MODE"},
    {VFW(0x240), "UNKNOWN_FILE_TYPE"},
    {VFW(0x241), "CANNOT_LOAD_SOURCE_FILTER"},
    {VFW(0x243), "FILE_TOO_SHORT"},
    {VFW(0x244), "INVALID_FILE_VERSION"},
    {VFW(0x247), "INVALID_CLSID"},
    {VFW(0x248), "INVALID_MEDIA_TYPE"},
    {VFW(0x249), "SAMPLE_TIME_NOT_SET"},
    {VFW(0x251), "MEDIA_TIME_NOT_SET"},
    {VFW(0x252), "NO_TIME_FORMAT_SET"},
    {VFW(0x253), "MONO_AUDIO_HW"},
    {VFW(0x255), "NO_DECOMPRESSOR"},
    {VFW(0x256), "NO_AUDIO_HARDWARE"},
    {VFW(0x259), "RPZA"},
    {VFW(0x25B), "PROCESSOR_NOT_SUITABLE"},
    {VFW(0x25C), "UNSUPPORTED_AUDIO"},
    {VFW(0x25D), "UNSUPPORTED_VIDEO"},
    {VFW(0x25E), "MPEG_NOT_CONSTRAINED"},
    {VFW(0x25F), "NOT_IN_GRAPH"},
    {VFW(0x261), "NO_TIME_FORMAT"},
    {VFW(0x262), "READ_ONLY"},
    {VFW(0x264), "BUFFER_UNDERFLOW"},
    {VFW(0x265), "UNSUPPORTED_STREAM"},
    {VFW(0x3F2), "BAD_KEY"},
};

// Taking the array by reference lets the compiler deduce N, so a new row needs no count changed
// anywhere. For 0x80040218 and the prefix "VFW_E_", the search stops at the CANNOT_RENDER row and
// returns "VFW_E_CANNOT_RENDER".
template <size_t N>
std::string Lookup(const Name (&table)[N], const char* prefix, HResult code) {
  for (const Name& entry : table) {
    if (entry.code == code) return std::string(prefix) + entry.name;
  }
  // Success codes end here too: S_OK_RESULT is in neither table and would read as an error, so a
  // caller has to test for failure before it asks for a name.
  return UnspecifiedErrorText();
}

}  // namespace

// Stands outside the unnamed namespace because the header declares it for other users; that
// declaration is also what lets Lookup call it above this point.
std::string UnspecifiedErrorText() { return "Unspecified error"; }

std::string DirectDrawErrorName(HResult code) { return Lookup(kDirectDrawNames, "DDERR_", code); }

// The same code can give different texts in the two families: E_OUTOFMEMORY_RESULT is
// "DDERR_OUTOFMEMORY" in the display lookup but "Unspecified error" here.
std::string DirectShowErrorName(HResult code) { return Lookup(kDirectShowNames, "VFW_E_", code); }

}  // namespace kestrel
