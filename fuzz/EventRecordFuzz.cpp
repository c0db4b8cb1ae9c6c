// Loads the event and system records of the database from arbitrary bytes. The first byte picks
// the record: map events, common events, the system record, the vocabulary, switch names. What
// loads must save and load again; after one round the saved form is stable.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <type_traits>
#include <vector>

#include "database/LD_CmnEvent.h"
#include "database/LD_Event.h"
#include "database/LD_Switch.h"
#include "database/LD_System.h"
#include "database/LD_Vocabulary.h"

using namespace kestrel;

namespace {

// Save counts rise with every save; the stored forms are compared at the same count.
void Prepare(TLcfSystem& system) { system.SaveCount = 0; }
template <class T>
void Prepare(T&) {}

template <class T>
bool IsEmptyAfterFailure(const T& target) {
  if constexpr (std::is_base_of_v<TCatalog, T>) {
    return target.Count() == 0;
  } else {
    return true;
  }
}

template <class T>
void Check(std::span<const uint8_t> bytes) {
  T first;
  TSpanStream input(bytes);
  try {
    first.LoadFromStream(input);
  } catch (const EReadError&) {
    if (!IsEmptyAfterFailure(first)) std::abort();
    return;
  }
  auto resave = [](T& from, T& to) {
    Prepare(from);
    TMemoryStream stream;
    from.SaveToStream(stream);
    stream.SetPosition(0);
    to.LoadFromStream(stream);
    if (stream.Remaining() != 0) std::abort();
    return stream.Bytes();
  };
  T second, third;
  resave(first, second);
  const std::vector<uint8_t> stable = resave(second, third);
  Prepare(third);
  TMemoryStream last;
  third.SaveToStream(last);
  if (last.Bytes() != stable) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::span<const uint8_t> body(data + 1, size - 1);
  switch (data[0] % 5) {
    case 0: Check<TLcfEvent>(body); break;
    case 1: Check<TLcfCommonEvent>(body); break;
    case 2: Check<TLcfSystem>(body); break;
    case 3: Check<TLcfVocabulary>(body); break;
    default: Check<TLcfSwitch>(body); break;
  }
  return 0;
}
