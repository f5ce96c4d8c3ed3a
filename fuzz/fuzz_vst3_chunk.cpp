// Fuzzes the VST 3 state chunk as a host hands it over: arbitrary bytes arrive through the
// stream of setState (count, text, in pieces of the size the first byte asks for), then the
// state is written back with getState. The chunk's count is taken from the data, so hostile
// counts, short streams and texts the engine refuses all come through.
#include <cstdint>
#include <string>

#include "Vst3TestHost.h"

namespace {

// A stream that hands out at most `piece` bytes per read, as hosts may.
class PieceStream : public trx_test::MemoryStream {
 public:
  PieceStream(std::string content, std::int32_t inPiece)
      : MemoryStream(std::move(content)), piece(inPiece) {}
  vst3::tresult read(void* buffer, vst3::int32 n, vst3::int32* got) override {
    return MemoryStream::read(buffer, n < piece ? n : piece, got);
  }
  std::int32_t piece;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static trx_test::ProductEnvironment* env = new trx_test::ProductEnvironment();
  static trx_test::TestVst3Processor* plugin = [] {
    auto* p = new trx_test::TestVst3Processor();
    static trx_test::HostApplication app("Fuzz");
    p->initialize(&app);
    return p;
  }();
  (void)env;
  if (size < 1) return 0;
  const std::int32_t piece = 1 + data[0] % 64;
  PieceStream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1), piece);
  plugin->setState(&in);
  trx_test::MemoryStream out;
  plugin->getState(&out);
  return 0;
}
