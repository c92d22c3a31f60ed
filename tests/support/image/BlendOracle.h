#pragma once

#include <array>
#include <vector>

namespace ruvo::test {

// An independent statement of the blend-mode arithmetic, for checking the kernels.

// B(d, s) of modes 1 to 12 (soft light in double precision).
int oracleChannel(int mode, int d, int s);
int floorDiv256(int x);
int truncDiv256(int x);

struct Pixel {
    int c[3];
    int a; // 255 for an RGB pixel
};

// tables[mode][d * 256 + s] = oracleChannel(mode, d, s) for modes 1 to 12.
const std::vector<std::array<int, 65536>>& oracleTables();

// The result of blending s onto t in the family given by dstArgb, srcArgb and the opacity o (o < 0:
// no opacity). Modes outside 0 to 12 and 20 blend as mode 0.
Pixel oracleBlend(int mode, const Pixel& t, const Pixel& s, bool dstArgb, bool srcArgb, int o);

}
