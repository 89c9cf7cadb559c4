#pragma once
// CRC-32 of IEEE 802.3 / zlib (reflected polynomial 0xEDB88320).
#include <cstddef>
#include <cstdint>

namespace zelvarin::core {

// The raw step without the complements: CRC32Update(~c, ...) == ~CRC32Chain(c, ...).
std::uint32_t CRC32Update(std::uint32_t crc, const void* data, std::size_t count);
// Chaining from 0 over consecutive blocks gives the CRC-32 of their concatenation.
std::uint32_t CRC32Chain(std::uint32_t crc, const void* data, std::size_t count);
// The CRC-32 of A followed by B, from the CRC-32 of each and B's length.
std::uint32_t CRC32Combine(std::uint32_t crcA, std::uint32_t crcB, std::uint64_t lengthB);

// The routines behind CRC32Chain, for the benchmark and the tests.
std::uint32_t crc32Zlib(std::uint32_t crc, const void* data, std::size_t count);
std::uint32_t crc32Tabelle(std::uint32_t crc, const void* data, std::size_t count);
// Carry-less multiply folding on 128-bit vectors (PCLMULQDQ),
// on 256-bit vectors (VPCLMULQDQ), and the best one the CPU has (up to 512-bit
// vectors); zlib on CPUs without any.
std::uint32_t crc32Clmul128(std::uint32_t crc, const void* data, std::size_t count);
std::uint32_t crc32Clmul256(std::uint32_t crc, const void* data, std::size_t count);
std::uint32_t crc32Clmul(std::uint32_t crc, const void* data, std::size_t count);

}  // namespace zelvarin::core
