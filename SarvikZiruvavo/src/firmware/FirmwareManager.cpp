/*
 * Reads the XML image list into a map ordered by class and then by numeric version, and answers
 * questions about those images. loadImageList walks the list and hands each firmware element to
 * readFirmwareElement, which builds an image and gives it to addImage, which parents it to the
 * manager and files it in m_images. The queries read that map backwards, so a class's highest
 * version comes first. removeImagesThatDoNotLoad prunes the map by passing each image's imagePath
 * to a check the caller gives.
 */
#include "FirmwareManager.hpp"

#include <QDebug>
#include <QXmlStreamReader>

// Used by fileName when an image's list entry names no file of its own.
FirmwareManager::FirmwareManager()
{
    m_defaultFileNames.insert(FirmwareImage::Vallorin, QStringLiteral("Vallorin_4bl_cert.hex"));
    m_defaultFileNames.insert(FirmwareImage::DAX, QStringLiteral("dax_egret_s70_4bl.hex"));
}

void FirmwareManager::loadImageList(const QString& text)
{
    QXmlStreamReader reader(text);
    // A start element named fw_images is neither read nor skipped, so the next call descends into
    // its children; any other unknown element is skipped whole, children included.
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("firmware"))
            readFirmwareElement(reader);
        else if (reader.name() != QLatin1String("fw_images"))
            reader.skipCurrentElement();
    }
    // readNextStartElement returns false both at the end and on an error, so the error only shows
    // here.
    if (reader.hasError())
        qWarning().noquote() << "WARNING: firmware image list: line" << reader.lineNumber()
                             << reader.errorString();
}

void FirmwareManager::readFirmwareElement(QXmlStreamReader& reader)
{
    const QXmlStreamAttributes attributes = reader.attributes();
    const QString version = attributes.value(QLatin1String("version")).toString();
    const QString classText = attributes.value(QLatin1String("class")).toString().toLower();
    FirmwareImage::FirmwareClass firmwareClass = FirmwareImage::UnknownClass;
    if (classText == QLatin1String("vallorin")) {
        firmwareClass = FirmwareImage::Vallorin;
    } else if (classText == QLatin1String("dax")) {
        firmwareClass = FirmwareImage::DAX;
    } else {
        // qFatal ends the program, so no image of UnknownClass reaches addImage from the list.
        qFatal("Bad class specifier for firmware image at line %lld: \"%s\".",
            static_cast<long long>(reader.lineNumber()), qPrintable(classText));
    }
    const QString filename = attributes.value(QLatin1String("filename")).toString();

    // The release notes are the element's one child; an image without them is
    // still listed, with empty notes, and never takes the next image's notes.
    QString notes;
    // Reads children up to the firmware element's end tag, which leaves loadImageList's loop ready
    // for the next sibling.
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("releasenotes"))
            notes = reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        else
            reader.skipCurrentElement();
    }
    // A fault inside this element, such as markup within the release notes, drops this image too.
    if (reader.hasError())
        return;
    addImage(new FirmwareImage(version, notes, firmwareClass, filename));
}

void FirmwareManager::addImage(FirmwareImage* image)
{
    image->setParent(this);
    // Versions compare by number, not text: "1.10" sorts above "1.2".
    const Key key(image->firmwareClass(), QVersionNumber::fromString(image->version()));
    auto [it, inserted] = m_images.emplace(key, image);
    if (!inserted) {
        delete it->second;
        it->second = image;
    }
}

QStringList FirmwareManager::removeImagesThatDoNotLoad(const std::function<bool(const QString&)>& loads)
{
    QStringList removed;
    for (auto it = m_images.begin(); it != m_images.end();) {
        // An image whose class and version give no file yields an empty path and is dropped as
        // well.
        const QString path = imagePath(FirmwareImage::FirmwareClass(it->first.first), it->second->version());
        if (!path.isEmpty() && loads(path)) {
            ++it;
            continue;
        }
        removed << path;
        delete it->second;
        it = m_images.erase(it);
    }
    return removed;
}

QList<FirmwareImage*> FirmwareManager::imagesOfClass(FirmwareImage::FirmwareClass firmwareClass) const
{
    QList<FirmwareImage*> images;
    // The map ascends by class and then by version, so walking it backwards gives the class's
    // highest version first.
    for (auto it = m_images.rbegin(); it != m_images.rend(); ++it)
        if (it->first.first == firmwareClass)
            images.append(it->second);
    return images;
}

FirmwareImage* FirmwareManager::newestOfClass(FirmwareImage::FirmwareClass firmwareClass) const
{
    const QList<FirmwareImage*> images = imagesOfClass(firmwareClass);
    return images.isEmpty() ? nullptr : images.first();
}

QString FirmwareManager::latestVersion(FirmwareImage::FirmwareClass firmwareClass) const
{
    const FirmwareImage* newest = newestOfClass(firmwareClass);
    return newest ? newest->version() : QString();
}

FirmwareImage::FirmwareState FirmwareManager::stateForVersion(
    FirmwareImage::FirmwareClass firmwareClass, const QString& deviceVersion) const
{
    const FirmwareImage* newest = newestOfClass(firmwareClass);
    if (!newest)
        return FirmwareImage::FirmwareNotOnDisk;
    // Example: newest 2.1 against device 2.0.5 differs at the second segment, 1 > 0, so
    // DeviceIsBehind.
    const int order = QVersionNumber::compare(
        QVersionNumber::fromString(newest->version()), QVersionNumber::fromString(deviceVersion));
    if (order > 0)
        return FirmwareImage::DeviceIsBehind;
    if (order < 0)
        return FirmwareImage::DeviceIsAhead;
    // Equal versions: m_images holds the images of every class, so this counts one image in all.
    return m_images.size() == 1 ? FirmwareImage::DeviceOnSingleSupported : FirmwareImage::DeviceOnLatest;
}

QString FirmwareManager::fileName(FirmwareImage::FirmwareClass firmwareClass, const QString& version) const
{
    // A linear scan matching the version text exactly, so "1.0" does not find an image listed as
    // "1.0.0".
    for (const auto& [key, image] : m_images) {
        if (key.first == firmwareClass && image->version() == version)
            return image->filename().isEmpty() ? m_defaultFileNames.value(firmwareClass) : image->filename();
    }
    return QString();
}

QString FirmwareManager::imagePath(FirmwareImage::FirmwareClass firmwareClass, const QString& version) const
{
    const QString file = fileName(firmwareClass, version);
    if (file.isEmpty())
        return QString();
    // Any class other than Vallorin takes the dax folder. Example: Vallorin, 1.2, file a.hex gives
    // :/hex/vallorin/1.2/a.hex.
    const QString pattern = firmwareClass == FirmwareImage::Vallorin ? QStringLiteral(":/hex/vallorin/%1/%2")
                                                                     : QStringLiteral(":/hex/dax/%1/%2");
    return pattern.arg(version, file);
}
