// Any bytes as one field of a UTF-8 list, converted into each character set
// as a name and as a label. The stored bytes must stay within the slot, be
// whole characters of the set (never half of a double-byte one), and give
// back, when listed, the kept text that the conversion reports; and what
// was read must account for the field up to the cut.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "charset/charset.h"
#include "fuzz_support.h"

namespace {

using zelvorn::Charset;
using zelvorn::fuzzing::require;

void checkField(std::string_view field, Charset charset, std::size_t limit) {
  const zelvorn::EncodedField encoded = zelvorn::encodeField(field, charset, limit);
  require(encoded.bytes.size() <= limit, "the stored bytes fit the slot");
  require(encoded.readSize <= field.size(), "no more read than the field holds");
  require(encoded.cut == (encoded.readSize < field.size()), "cut exactly when the field was not read whole");

  if (charset == Charset::kBytes) {
    require(encoded.bytes == field.substr(0, limit), "bytes are copied unchanged");
    require(encoded.substitutions.empty(), "bytes are never replaced");
    return;
  }
  // Decoding walks the bytes character by character: a half character at
  // the end, or any byte pair the set does not hold, shows up as unknown.
  const zelvorn::DecodedField decoded = zelvorn::decodeField(encoded.bytes, charset);
  require(decoded.unknown.empty(), "the stored bytes are whole characters of the set");
  require(decoded.utf8 == encoded.keptUtf8, "the kept text is what the stored bytes list as");
  require(zelvorn::encodeField(decoded.utf8, charset, limit).bytes == encoded.bytes,
          "the listed text converts to the same bytes");

  // The part that was read, alone and with room to spare, converts to the
  // same bytes with the same substitutions: nothing past the cut counts.
  const zelvorn::EncodedField kept =
      zelvorn::encodeField(field.substr(0, encoded.readSize), charset, encoded.readSize * 2 + 2);
  require(!kept.cut && kept.bytes == encoded.bytes, "what was read gives the stored bytes");
  require(kept.substitutions.size() == encoded.substitutions.size(), "substitutions lie in what was read");
  for (const zelvorn::Substitution& substitution : encoded.substitutions) {
    require(!substitution.read.empty() && !substitution.stored.empty(), "each substitution reads and stores");
  }
  if (encoded.cut) {
    // The next character did not fit: it takes one or two bytes.
    require(encoded.bytes.size() + 2 >= limit, "a cut leaves at most one byte free");
    const std::size_t room = limit - encoded.bytes.size();
    require(zelvorn::encodeField(field.substr(encoded.readSize), charset, room).bytes.empty(),
            "the cut falls where the next character no longer fits");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view field(reinterpret_cast<const char*>(data), size);
  for (Charset charset : {Charset::kPalmLatin, Charset::kShiftJis, Charset::kBytes}) {
    checkField(field, charset, 31);
    checkField(field, charset, 9);
  }
  return 0;
}
