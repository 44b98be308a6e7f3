#pragma once

#include "tests/app/model/ModelTestSupport.h"

#include "base/Bytes.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <string>

namespace kx57::testing {

// "v1 = 1" to "vN = N", one a line.
inline std::string numberedLines(int count)
{
    std::string source;
    for (int i = 1; i <= count; ++i)
        source += (i > 1 ? "\n" : "") + std::string("v") + std::to_string(i) + " = " + std::to_string(i);
    return source;
}

// PNG bytes of a red picture of the given size.
inline Bytes pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Bytes(data.begin(), data.end());
}

} // namespace kx57::testing
