#pragma once
// Test support of the NKS tests: bytes of a msgpack stream, and reports of msgpack bodies and NKS
// files made by tools that are not ours: Debian's python3-msgpack decodes every body, a format
// walk of our own in Python lists the header bytes each body uses, and Python's struct reads
// the RIFF layout. The report is JSON.
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "AM_Exception.h"
#include "MsgPackChunk.h"
#include "RunCommand.h"
#include "TempFolder.h"

namespace trx_test {

inline std::string bytesOf(const MsgPackStream& stream) {
  return std::string(stream.data(), stream.size());
}

inline std::string hexOf(std::string_view bytes) {
  static const char* const kDigits = "0123456789abcdef";
  std::string text;
  for (const char c : bytes) {
    if (!text.empty()) text += ' ';
    text += kDigits[std::uint8_t(c) >> 4];
    text += kDigits[std::uint8_t(c) & 15];
  }
  return text;
}

// The type and message of what a call throws, "" when it throws nothing; for a standard
// exception that is not ours (the msgpack library's) "std: " and its text. Anything else (a
// RIFF::Exception) escapes and fails the test.
inline std::string thrown(const std::function<void()>& call) {
  try {
    call();
  } catch (const AM_Exception& e) {
    return std::string(typeid(e).name()) + ": " + e.what();
  } catch (const std::exception& e) {
    return std::string("std: ") + e.what();
  }
  return {};
}

// What thrown answers for an exception of type E with the message.
template <class E>
std::string as(const std::string& message) {
  return std::string(typeid(E).name()) + ": " + message;
}

inline bool isLibraryError(const std::string& thrownText) {
  return thrownText.rfind("std: ", 0) == 0;
}

inline const char* const kNksReportScript = R"(
import json, struct, sys
import msgpack

def walk(b, i, heads):
    t = b[i]
    heads.add(t)
    if t <= 0x7f or t >= 0xe0 or t in (0xc0, 0xc2, 0xc3):
        return i + 1
    fixed = {0xca: 5, 0xcb: 9, 0xcc: 2, 0xcd: 3, 0xce: 5, 0xcf: 9, 0xd0: 2, 0xd1: 3, 0xd2: 5, 0xd3: 9}
    if t in fixed:
        return i + fixed[t]
    if 0xa0 <= t <= 0xbf:
        return i + 1 + (t & 0x1f)
    if t == 0xd9:
        return i + 2 + b[i + 1]
    if t == 0xda:
        return i + 3 + struct.unpack('>H', b[i + 1:i + 3])[0]
    if t == 0xdb:
        return i + 5 + struct.unpack('>I', b[i + 1:i + 5])[0]
    if 0x80 <= t <= 0x9f or t in (0xdc, 0xdd, 0xde, 0xdf):
        if t <= 0x9f:
            n, i = t & 0x0f, i + 1
        elif t in (0xdc, 0xde):
            n, i = struct.unpack('>H', b[i + 1:i + 3])[0], i + 3
        else:
            n, i = struct.unpack('>I', b[i + 1:i + 5])[0], i + 5
        if t <= 0x8f or t in (0xde, 0xdf):
            n *= 2
        for _ in range(n):
            i = walk(b, i, heads)
        return i
    raise ValueError('unexpected msgpack byte %02x' % t)

def body(b):
    heads = set()
    end = walk(b, 0, heads)
    return {'value': msgpack.unpackb(b, raw=False), 'headers': sorted(heads), 'whole': end == len(b)}

def riff(path):
    data = open(path, 'rb').read()
    report = {'magic': data[0:4].decode('latin-1'), 'size': struct.unpack('<I', data[4:8])[0],
              'form': data[8:12].decode('latin-1'), 'length': len(data), 'chunks': []}
    pos = 12
    while pos + 8 <= len(data):
        cid = data[pos:pos + 4].decode('latin-1')
        n = struct.unpack('<I', data[pos + 4:pos + 8])[0]
        content = data[pos + 8:pos + 8 + n]
        chunk = {'id': cid, 'size': n, 'offset': pos,
                 'version': struct.unpack('<I', content[0:4])[0] if n >= 4 else None}
        if n % 2:
            chunk['pad'] = data[pos + 8 + n] if pos + 8 + n < len(data) else None
        if cid in ('NISI', 'NICA', 'PLID'):
            chunk.update(body(content[4:]))
        else:
            chunk['state'] = content[4:].decode('latin-1')
        report['chunks'].append(chunk)
        pos += 8 + n + (n % 2)
    report['end'] = pos
    return report

if sys.argv[1] == 'bodies':
    print(json.dumps([body(open(p, 'rb').read()) for p in sys.argv[2:]]))
else:
    print(json.dumps(riff(sys.argv[2])))
)";

inline nlohmann::json runNksReport(std::vector<std::string> arguments) {
  const CommandResult result = runPython(kNksReportScript, std::move(arguments));
  if (result.exitCode != 0) throw std::runtime_error("python report failed: " + result.output);
  return nlohmann::json::parse(result.output);
}

// The independent report of each msgpack body: {"value", "headers", "whole"}.
inline nlohmann::json reportBodies(const std::vector<std::string>& bodies) {
  TempFolder folder("nks-bodies");
  std::vector<std::string> arguments{"bodies"};
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    const auto path = folder / std::to_string(i);
    writeFile(path, bodies[i]);
    arguments.push_back(path.string());
  }
  return runNksReport(arguments);
}

// The independent report of an NKS file: magic, size, form, length, end and the chunks, each
// with id, size, offset, version, pad (odd sizes) and the decoded body or the state text.
inline nlohmann::json reportFile(const std::filesystem::path& path) {
  return runNksReport({"riff", path.string()});
}

}  // namespace trx_test
