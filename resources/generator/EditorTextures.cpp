#include "EditorTextures.h"

#include <algorithm>
#include <cmath>

namespace EditorTextures
{
namespace
{
/** A well-mixed 32-bit hash of a lattice point (after the "lowbias32" integer hash). */
std::uint32_t hash (std::uint32_t seed, std::uint32_t x, std::uint32_t y)
{
    std::uint32_t h = seed ^ (x * 0x9e3779b1u) ^ (y * 0x85ebca77u);
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

/** Uniform in −1..1 at a lattice point. */
double latticeValue (std::uint32_t seed, int x, int y)
{
    return static_cast<double> (hash (seed, static_cast<std::uint32_t> (x), static_cast<std::uint32_t> (y))) / 2147483647.5 - 1.0;
}

double smooth (double t) { return t * t * (3.0 - 2.0 * t); }

/** Value noise on a lattice of cellsX × cellsY cells that wraps at the image edges, so the
    texture tiles without seams. u and v run over 0..1 across the image. */
double periodicNoise (std::uint32_t seed, double u, double v, int cellsX, int cellsY)
{
    const double fx = u * cellsX, fy = v * cellsY;
    const int x0 = static_cast<int> (std::floor (fx)), y0 = static_cast<int> (std::floor (fy));
    const double tx = smooth (fx - x0), ty = smooth (fy - y0);
    const auto wrap = [] (int i, int n) { return ((i % n) + n) % n; };
    const int xa = wrap (x0, cellsX), xb = wrap (x0 + 1, cellsX);
    const int ya = wrap (y0, cellsY), yb = wrap (y0 + 1, cellsY);

    const double top = latticeValue (seed, xa, ya) + (latticeValue (seed, xb, ya) - latticeValue (seed, xa, ya)) * tx;
    const double bottom = latticeValue (seed, xa, yb) + (latticeValue (seed, xb, yb) - latticeValue (seed, xa, yb)) * tx;
    return top + (bottom - top) * ty;
}

/** Octaves of periodic noise, each with twice the cells and half the weight; about −1..1. */
double fractalNoise (std::uint32_t seed, double u, double v, int cellsX, int cellsY, int octaves)
{
    double sum = 0.0, weight = 1.0, total = 0.0;

    for (int o = 0; o < octaves; ++o)
    {
        sum += weight * periodicNoise (seed + static_cast<std::uint32_t> (o) * 7919u, u, v, cellsX << o, cellsY << o);
        total += weight;
        weight *= 0.5;
    }

    return sum / total;
}

std::uint8_t toGrey (double v) { return static_cast<std::uint8_t> (std::clamp (std::lround (v), 0L, 255L)); }

template <typename Shade>
GreyImage render (int width, int height, Shade&& shade)
{
    GreyImage image { width, height, std::vector<std::uint8_t> (static_cast<size_t> (width) * static_cast<size_t> (height)) };

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels[static_cast<size_t> (y) * static_cast<size_t> (width) + static_cast<size_t> (x)]
                = toGrey (shade ((x + 0.5) / width, (y + 0.5) / height, x, y));

    return image;
}
} // namespace

GreyImage panel()
{
    return render (900, 900, [] (double u, double v, int x, int y) {
        const double mottle = fractalNoise (0x5eed0001u, u, v, 6, 6, 4);

        // Fibres: long in x, a pixel or two across in y.
        const double fibres = fractalNoise (0x5eed0002u, u, v, 5, 450, 3);
        const double speck = latticeValue (0x5eed0003u, x, y);
        return 128.0 + 34.0 * mottle + 26.0 * fibres + 6.0 * speck;
    });
}

GreyImage background()
{
    return render (1280, 800, [] (double u, double v, int x, int y) {
        const double clouds = fractalNoise (0x5eed0011u, u, v, 8, 5, 6);
        const double speck = latticeValue (0x5eed0012u, x, y);
        return 120.0 + 70.0 * clouds + 5.0 * speck;
    });
}

GreyImage grain()
{
    return render (24, 24, [] (double, double, int x, int y) {
        return 128.0 + 48.0 * latticeValue (0x5eed0021u, x, y);
    });
}
} // namespace EditorTextures
