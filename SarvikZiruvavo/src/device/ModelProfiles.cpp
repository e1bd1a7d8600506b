/*
 * Decides, for the Osprey family's models, which profile a profile kind loads and which outputs a
 * configure switches on. A kind indexes a table of profile ids and failure texts, starting at
 * BabyRespirationKind. A model that does not offer the kind gets a NotOffered result naming the
 * model, and kinds above HeartrateKind get an empty result. The output list depends on the model,
 * a firmware flag and one bit of the supported applications. Only the Merlin and the Gannet set a
 * frequency band.
 */
#include "ModelProfiles.hpp"

#include "core/SarvikDeviceConfiguration.hpp"
#include "core/SarvikDeviceInfo.hpp"

#include <linkwell/protocol_parser.h>

#include <array>

namespace {

using Kind = SarvikDeviceConfiguration;

// A profile id paired with the text reported when loading it fails.
struct KindProfile {
    quint32 id;
    const char* failure;
};

// Kinds 2 to 8; the two Corvid kinds have load commands of their own.
constexpr std::array<KindProfile, 7> kindProfiles { {
    { 0x47FABEBA, "failed to load respiration baby profile" },
    { 0x064E57AD, "failed to load respiration adult profile" },
    { 0xA9E03260, "failed to load profile respiration_5" },
    { 0x4AC5D074, "failed to load profile respiration_4" },
    { 0x014D4AB8, "failed to load presence profile" },
    { 0x57DABF09, "failed to load baseband profile" },
    { 0x6B5C1609, "failed to load heartrate profile" },
} };

ProfileLoad load(quint32 kind)
{
    // The table starts at BabyRespirationKind, so kind 2 takes entry 0 and kind 8 (HeartrateKind)
    // takes entry 6.
    const KindProfile& profile = kindProfiles[kind - Kind::BabyRespirationKind];
    return { ProfileLoad::Load, profile.id, QString::fromLatin1(profile.failure) };
}

bool offered(quint32 deviceType, quint32 kind)
{
    switch (deviceType) {
    case SarvikDeviceInfo::OspreyDevice:
        // The Osprey offers only presence and baseband.
        return kind == Kind::PresenceKind || kind == Kind::BasebandKind;
    case SarvikDeviceInfo::FalconDevice:
    case SarvikDeviceInfo::MerlinDevice:
        // Falcon and Merlin offer the kinds from BabyRespirationKind to AdultRespirationLoMemKind,
        // plus baseband.
        return (kind >= Kind::BabyRespirationKind && kind <= Kind::AdultRespirationLoMemKind)
            || kind == Kind::BasebandKind;
    default:
        // The Gannet loads its adult profile for the kinds it has no own profile for.
        return true;
    }
}

QString modelName(quint32 deviceType)
{
    switch (deviceType) {
    case SarvikDeviceInfo::OspreyDevice:
        return QStringLiteral("Osprey");
    case SarvikDeviceInfo::FalconDevice:
        return QStringLiteral("Falcon");
    default:
        return QStringLiteral("Merlin");
    }
}

} // namespace

ProfileLoad ospreyFamilyProfile(quint32 deviceType, quint32 profileKind)
{
    // Kinds above HeartrateKind get a default-built ProfileLoad and are not checked against the
    // model.
    if (profileKind > Kind::HeartrateKind)
        return {};
    if (!offered(deviceType, profileKind))
        return { ProfileLoad::NotOffered, 0,
            QStringLiteral("profile not supported for ") + modelName(deviceType) };
    // This is checked after offered(), which lets the Gannet through for every kind, so only these
    // three kinds are redirected.
    if (deviceType == SarvikDeviceInfo::GannetDevice
        && (profileKind == Kind::SleepKind || profileKind == Kind::RespirationKind
            || profileKind == Kind::PresenceKind))
        return load(Kind::AdultRespirationKind);
    return load(profileKind);
}

QList<ModuleOutput> ospreyFamilyOutputs(const SarvikDeviceInfo& info)
{
    // The Osprey switches on only its two presence outputs, and none of the respiration ones
    // below.
    if (info.deviceType == SarvikDeviceInfo::OspreyDevice)
        return { { LINKWELL_CONTENT_ID_PRESENCE_SINGLE, QStringLiteral("failed to enable presence single") },
            { LINKWELL_CONTENT_ID_PRESENCE_MOVINGLIST,
                QStringLiteral("failed to enable presence movinglist") } };

    const ModuleOutput vitalSigns { LINKWELL_CONTENT_ID_VITAL_SIGNS,
        QStringLiteral("failed to enable vital signs output") };
    const ModuleOutput normalizedMovement { LINKWELL_CONTENT_ID_RESPIRATION_NORMALIZEDMOVEMENTLIST,
        QStringLiteral("failed to enable respiration normalized movement list") };
    const ModuleOutput detectionList { LINKWELL_CONTENT_ID_RESPIRATION_DETECTIONLIST,
        QStringLiteral("failed to enable respiration detection list") };
    // The normalized movement list is added only when bit 0x800 of supportedApps is set. Without
    // it, the list has no such entry.
    const bool hasNormalizedMovement = (info.supportedApps & 0x800) != 0;

    QList<ModuleOutput> outputs;
    // The order of this list is the order in which configureOspreyFamily switches the outputs on,
    // one step each.
    if (info.firmwareAtLeast1_5_10)
        outputs.append(vitalSigns);
    outputs.append(
        { LINKWELL_CONTENT_ID_SLEEP_STATUS, QStringLiteral("failed to enable respiration output") });
    outputs.append({ LINKWELL_CONTENT_ID_RESPIRATION_STATUS,
        QStringLiteral("failed to enable respiration legacy output") });
    outputs.append({ LINKWELL_CONTENT_ID_RESPIRATION_MOVINGLIST,
        QStringLiteral("failed to enable respiration moving list") });
    // The Falcon switches the normalized movement list on before the
    // detection list, the Merlin and the Gannet after it.
    if (info.deviceType == SarvikDeviceInfo::FalconDevice) {
        if (hasNormalizedMovement)
            outputs.append(normalizedMovement);
        outputs.append(detectionList);
    } else {
        outputs.append(detectionList);
        if (hasNormalizedMovement)
            outputs.append(normalizedMovement);
    }
    return outputs;
}

bool ospreyFamilySetsFrequencyBand(quint32 deviceType)
{
    // Any other model, the Osprey and Falcon included, keeps its frequency band.
    return deviceType == SarvikDeviceInfo::MerlinDevice || deviceType == SarvikDeviceInfo::GannetDevice;
}
