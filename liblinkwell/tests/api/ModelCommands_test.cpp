// Every command method of the six model classes against the interface
// operation it stands for, called with the same arguments: the two must send
// the module the same payloads and come back with the same result, exception
// and outputs. A silent module tells the status forms apart from the
// operations that throw, and distinct argument values show any argument
// dropped, changed or swapped. Where a method passes outputs or codes on, a
// module that answers or refuses shows them too, with the method's exact
// outcome.
#include "support/CommandTestKit.hpp"
#include "support/ModelConnection.hpp"

#include <utility>

// A namespace of its own: the program's other files build rows and
// helpers of the same names.
namespace model_commands {

using namespace commandtest;
using simmodule::byte_reply;
using simmodule::f32_reply;
using simmodule::garbled;
using simmodule::Garbling;
using simmodule::get_reply;
using simmodule::system_info_reply;
using simmodule::text_reply;
using simmodule::u32_reply;
using testsupport::ModelConnection;
using u8 = uint8_t;
using u32 = uint32_t;

// ---- outputs ----------------------------------------------------------------------

template <typename T> T initial()
{
    // Each output starts at the kit's sentinel for its type, so an output that a call leaves
    // untouched shows in the outcome string as that sentinel; the specializations below give three
    // types presets of their own.
    return sentinel<T>();
}
template <> Sarvik::FrameArea initial<Sarvik::FrameArea>()
{
    // Start and end get different presets, so a call that writes only one end, or writes the two
    // in swapped places, renders differently from a correct call.
    return { -1.0f, -2.0f };
}
template <> Sarvik::Files initial<Sarvik::Files>()
{
    // The two lists hold different values, so the preset alone renders as "{-1}{-2}"; a call that
    // fills one list in place of the other, or leaves one alone, shows in the text.
    return { { -1 }, { -2 } };
}
template <> std::vector<int> initial<std::vector<int>>()
{
    // An empty result renders as "{}", which differs from this preset's "{-3}", so clearing the
    // list counts as a write.
    return { -3 };
}

// Joins the values with single spaces inside braces: {1, 2} gives "{1 2}", and an empty vector
// gives "{}".
std::string shown(const std::vector<int>& values)
{
    std::string out;
    for (int v : values)
        out += (out.empty() ? "" : " ") + std::to_string(v);
    return "{" + out + "}";
}
std::string shown(const Sarvik::FrameArea& area)
{
    // Renders as start..end, for example "0.5..2.5" in the Dax frame-area row.
    return render(area.start) + ".." + render(area.end);
}
std::string shown(const Sarvik::Files& files)
{
    // Types first, then identifiers, with no separator between the two braced lists.
    return shown(files.file_types) + shown(files.file_identifiers);
}
template <typename T> std::string shown(const T& value)
{
    // Every other type uses the kit's render, whose forms show in the expected strings, such as
    // quoted text for strings and bracketed hex for bytes.
    return render(value);
}

// ---- arguments --------------------------------------------------------------------

// Marks an out-parameter: each call gets its own value, preset to a
// sentinel, through a pointer or a reference as the parameter takes it.
struct Out { };
// Passing this value in a row's argument list selects one of the output Slot specializations
// below, because Slot is matched on the pair of parameter type and argument type.
constexpr Out out;

// An ordinary argument: the slot holds its own copy of the row's value, so a method that changes
// its argument cannot change what the paired operation receives. It adds nothing to the output
// text.
template <typename Param, typename Arg> struct Slot {
    Arg value;
    Arg& get() { return value; }
    std::string output() const { return ""; }
};
// A pointer out-parameter: the call receives the address of a fresh value that starts at its
// preset, and the value as the call left it is appended after " | ".
template <typename T> struct Slot<T*, Out> {
    explicit Slot(Out) { }
    T value = initial<T>();
    T* get() { return &value; }
    std::string output() const { return " | " + shown(value); }
};
// A reference out-parameter, filled in the same way as the pointer form, so a method that takes T*
// and an operation that takes T& still render the same text.
template <typename T> struct Slot<T&, Out> {
    explicit Slot(Out) { }
    T value = initial<T>();
    T& get() { return value; }
    std::string output() const { return " | " + shown(value); }
};

// The call's outcome, then each output as the call left it.
template <typename R, typename Object, typename... Params, typename... Args, size_t... I>
std::string call_with(Object& object, R (Object::*method)(Params...), const std::tuple<Args...>& args,
    std::index_sequence<I...>)
{
    // One slot for each parameter, paired with the argument in the same position. The Out
    // constructors are explicit and take the marker itself, so this brace list still compiles for
    // them. New slots are built on every call, so the method and the operation each start from the
    // same presets.
    std::tuple<Slot<Params, Args>...> slots { Slot<Params, Args> { std::get<I>(args) }... };
    // The outcome text comes first, then one " | value" for each output slot in parameter order.
    // For example, a refused get_detection_zone reads "7 | -1234.5 | -1234.5".
    std::string result = outcome([&] { return (object.*method)(std::get<I>(slots).get()...); });
    ((result += std::get<I>(slots).output()), ...);
    return result;
}

// For the methods whose output parameter differs from the operation's: the
// call gets one T to write.
template <typename T, typename Call> std::string with_output(Call call)
{
    // Used by the get_file, get_parameter_file and get_profileid rows, where the method takes a
    // pointer and the operation takes a reference. Each side's lambda adapts the argument to its
    // own form.
    T value = initial<T>();
    const std::string result = outcome([&] { return call(value); });
    // Renders in the same form as call_with, so both kinds of row compare against the same kind of
    // expected string.
    return result + " | " + shown(value);
}

// ---- the table --------------------------------------------------------------------

// A module's script under which the method must have exactly this outcome.
struct Answer {
    // Names the script in failure messages.
    std::string label;
    // The module's rules for this answer; CommandRunner::script puts the marker rule ahead of
    // them.
    std::vector<simmodule::Rule> rules;
    // The method's whole outcome, outputs included, as call_with or with_output render it.
    std::string expected;
};

// One command: method runs on the connection's model object, operation runs straight on its
// RadarInterface, and the runner compares the two under every script.
struct Row {
    std::string name;
    // Returns the rendered outcome, so the runner can compare the two calls as strings.
    std::function<std::string(ModelConnection&)> method;
    std::function<std::string(RadarInterface&)> operation;
    std::vector<Answer> answers;

    // Rvalue-qualified, so answers can only be chained onto a freshly built row, as in
    // same(...).answered(...). The row moves itself out after each append.
    Row answered(std::string label, std::vector<simmodule::Rule> rules, std::string expected) &&
    {
        answers.push_back({ std::move(label), std::move(rules), std::move(expected) });
        return std::move(*this);
    }
};

// Keeps a parameter out of template argument deduction.
template <typename T> struct Given {
    using type = T;
};

// The method and the operation take the same parameters and return the same
// type; of an overloaded operation, the overload of that signature is the one
// compared.
template <typename Model, typename R, typename... Params, typename... Args>
Row same(std::string name, R (Model::*method)(Params...),
    typename Given<R (RadarInterface::*)(Params...)>::type operation, Args... args)
{
    // Params are deduced from the method alone, because Given hides the operation's type from
    // deduction. The operation's address then resolves to the overload with exactly that
    // signature, and no match fails to compile. The arguments are stored once and captured by
    // value, so every run of the row passes the same values.
    const std::tuple<Args...> arguments { args... };
    return Row { std::move(name),
        [=](ModelConnection& c) {
            // c.get<Model>() chooses which model object on the connection the method runs on.
            return call_with(c.get<Model>(), method, arguments, std::index_sequence_for<Args...> {});
        },
        [=](RadarInterface& r) {
            return call_with(r, operation, arguments, std::index_sequence_for<Args...> {});
        },
        {} };
}

// For commands whose method and operation differ in signature; the caller writes both calls out,
// and the row is compared the same way.
Row by_hand(std::string name, std::function<std::string(ModelConnection&)> method,
    std::function<std::string(RadarInterface&)> operation)
{
    return Row { std::move(name), std::move(method), std::move(operation), {} };
}

// Expands to the name string and the member pointer, filling same's first two parameters from one
// mention of the method.
#define METHOD(Model, name) #name, &Model::name

std::vector<simmodule::Rule> answer(const Bytes& reply)
{
    // A rule with an empty prefix, which the scripts use as the fallback, here answering whatever
    // the call sends with this reply.
    return { simmodule::Rule({}).reply(reply) };
}
const std::vector<simmodule::Rule> acked { simmodule::Rule({}).ack() };
// The status forms pass on the module's code; the rows expect 7 for it.
const std::vector<simmodule::Rule> refused { simmodule::Rule({}).error(module_error_code) };
// A well-formed three-float reply, which "a length past its end" garbles below.
const Bytes zone_limits = f32_reply(0x96A10A1D, { 0.25f, 9.0f, 0.5f });

// A whole file of three bytes: open, length, one chunk, close.
const std::vector<simmodule::Rule> three_byte_file {
    simmodule::Rule({ 0x90, 0x69 }).reply(u32_reply(0x69, 3)),
    simmodule::Rule({ 0x90, 0x71 }).reply(get_reply(0x10, 0x71, { 7, 8, 9 })),
    simmodule::Rule({}).ack(),
};

// ping gives the status 0 and the pong 1 for an error reply and for a pong
// too short to hold its value.
template <typename Model> Row ping_row()
{
    // A pong truncated to three bytes, too short to carry its value.
    Bytes cut_short = simmodule::pong_reply(0x1234);
    cut_short.resize(3);
    // The pong value 0x1234 is rendered in decimal as 4660.
    return same(METHOD(Model, ping), &RadarInterface::ping, out)
        .answered("a pong", answer(simmodule::pong_reply(0x1234)), "0 | 4660")
        .answered("an error reply", refused, "0 | 1")
        .answered("a pong cut short", answer(cut_short), "0 | 1");
}

// The system and I/O pin commands that Dax shares with Osprey, Falcon and
// Gannet.
template <typename M> std::vector<Row> shared_rows()
{
    using R = RadarInterface;
    // The refused get_system_info row shows status -1 with the text still at its sentinel. A
    // refused module_reset shows the module's code 7.
    return {
        same(METHOD(M, set_baudrate), &R::set_baudrate_no_throw, u32 { 230400 }),
        same(METHOD(M, get_system_info), &R::get_system_info, u8 { 6 }, out)
            .answered("a text", answer(system_info_reply("SN-7")), "0 | \"SN-7\"")
            .answered("refused", refused, "-1 | \"untouched\""),
        ping_row<M>(),
        same(METHOD(M, module_reset), &R::module_reset_no_throw)
            .answered("acknowledged", acked, "0")
            .answered("refused", refused, "7"),
        same(METHOD(M, set_iopin_control), &R::set_iopin_control_no_throw, u32 { 1 }, u32 { 2 }, u32 { 3 }),
        same(METHOD(M, set_iopin_value), &R::set_iopin_value_no_throw, u32 { 1 }, u32 { 2 }),
        same(METHOD(M, get_iopin_value), &R::get_iopin_value, u32 { 1 }, out),
    };
}

std::vector<Row> joined(std::vector<Row> first, const std::vector<Row>& second)
{
    // Keeps the order: the shared rows run before the model's own.
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::vector<Row> dax_rows()
{
    using M = Sarvik::Dax;
    using R = RadarInterface;
    // Among the answered rows, the normalization byte 0xC4 comes back as 196, and the SPI read of
    // three bytes is rendered as hex.
    return joined(shared_rows<M>(),
        {
            same(METHOD(M, set_normalization), &R::set_normalization_no_throw, u8 { 0x21 }),
            same(METHOD(M, get_normalization), &R::get_normalization_no_throw, out)
                .answered("a byte", answer(byte_reply(0x10, 0xC4)), "0 | 196"),
            same(METHOD(M, set_phase_noise_correction), &R::set_phase_noise_correction_no_throw, u8 { 0x21 },
                1.5f),
            same(METHOD(M, get_phase_noise_correction), &R::get_phase_noise_correction_no_throw, out),
            same(METHOD(M, set_decimation_factor), &R::set_decimation_factor_no_throw, u32 { 0x10203040 }),
            same(METHOD(M, get_decimation_factor), &R::get_decimation_factor_no_throw, out),
            same(METHOD(M, set_number_format), &R::set_number_format_no_throw, u8 { 0x21 }),
            same(METHOD(M, get_number_format), &R::get_number_format_no_throw, out),
            same(METHOD(M, set_legacy_output), &R::set_legacy_output_no_throw, u8 { 0x21 }),
            same(METHOD(M, get_legacy_output), &R::get_legacy_output_no_throw, out),

            same(METHOD(M, z7driver_set_fps), &R::z7driver_set_fps_no_throw, 12.5f),
            same(METHOD(M, z7driver_get_fps), &R::z7driver_get_fps_no_throw, out),
            same(METHOD(M, z7driver_set_enable), &R::z7driver_set_enable_no_throw, u8 { 0x21 }),
            same(METHOD(M, z7driver_init), &R::z7driver_init_no_throw),
            same(
                METHOD(M, z7driver_set_iterations), &R::z7driver_set_iterations_no_throw, u32 { 0x10203040 }),
            same(METHOD(M, z7driver_get_iterations), &R::z7driver_get_iterations_no_throw, out),
            same(METHOD(M, z7driver_set_pulses_per_step), &R::z7driver_set_pulsesperstep_no_throw,
                u32 { 0x10203040 }),
            same(METHOD(M, z7driver_get_pulses_per_step), &R::z7driver_get_pulsesperstep_no_throw, out),
            same(METHOD(M, z7driver_set_dac_min), &R::z7driver_set_dac_min_no_throw, u32 { 0x10203040 }),
            same(METHOD(M, z7driver_get_dac_min), &R::z7driver_get_dac_min_no_throw, out),
            same(METHOD(M, z7driver_set_dac_max), &R::z7driver_set_dac_max_no_throw, u32 { 0x10203040 }),
            same(METHOD(M, z7driver_get_dac_max), &R::z7driver_get_dac_max_no_throw, out),
            same(METHOD(M, z7driver_set_tx_power), &R::z7driver_set_tx_power_no_throw, u8 { 0x21 }),
            same(METHOD(M, z7driver_get_tx_power), &R::z7driver_get_tx_power_no_throw, out),
            same(METHOD(M, z7driver_set_downconversion), &R::z7driver_set_downconversion_no_throw,
                u8 { 0x21 }),
            same(METHOD(M, z7driver_get_downconversion), &R::z7driver_get_downconversion_no_throw, out),
            same(METHOD(M, z7driver_get_frame_bin_count), &R::z7driver_get_frame_bin_count_no_throw, out),
            same(METHOD(M, z7driver_set_frame_area), &R::z7driver_set_frame_area_no_throw, 0.5f, 2.5f),
            same(METHOD(M, z7driver_get_frame_area), &R::z7driver_get_frame_area_no_throw, out)
                .answered("two floats", answer(f32_reply(0x14, { 0.5f, 2.5f })), "0 | 0.5..2.5"),
            same(METHOD(M, z7driver_set_frame_area_offset), &R::z7driver_set_frame_area_offset_no_throw,
                0.25f),
            same(METHOD(M, z7driver_get_frame_area_offset), &R::z7driver_get_frame_area_offset, out),
            same(METHOD(M, z7driver_set_tx_center_frequency), &R::z7driver_set_tx_center_frequency_no_throw,
                u8 { 0x21 }),
            same(METHOD(M, z7driver_get_tx_center_frequency), &R::z7driver_get_tx_center_frequency_no_throw,
                out),
            same(METHOD(M, z7driver_set_spi_register), &R::z7driver_set_spi_register_no_throw, u8 { 0x21 },
                u8 { 0x43 }),
            same(METHOD(M, z7driver_get_spi_register), &R::z7driver_get_spi_register_no_throw, u8 { 0x21 },
                out),
            same(METHOD(M, z7driver_write_to_spi_register), &R::z7driver_write_to_spi_register_no_throw,
                u8 { 0x21 }, Bytes { 1, 2, 3 }),
            same(METHOD(M, z7driver_read_from_spi_register), &R::z7driver_read_from_spi_register_no_throw,
                u8 { 0x21 }, out, u32 { 3 })
                .answered("three bytes", answer(get_reply(0x10, 0x22, { 1, 2, 3 })), "0 | [01 02 03]"),
            same(METHOD(M, z7driver_write_to_i2c_register), &R::z7driver_write_to_i2c_register_no_throw,
                u8 { 0x21 }, Bytes { 1, 2, 3 }),
            same(METHOD(M, z7driver_read_from_i2c_register), &R::z7driver_read_from_i2c_register_no_throw,
                out, u32 { 0x10203040 }),
            same(METHOD(M, z7driver_set_pif_register), &R::z7driver_set_pif_register_no_throw, u8 { 0x21 },
                u8 { 0x43 }),
            same(METHOD(M, z7driver_get_pif_register), &R::z7driver_get_pif_register, u8 { 0x21 }, out),
            same(METHOD(M, z7driver_set_xif_register), &R::z7driver_set_xif_register_no_throw, u8 { 0x21 },
                u8 { 0x43 }),
            same(METHOD(M, z7driver_get_xif_register), &R::z7driver_get_xif_register, u8 { 0x21 }, out),
            same(METHOD(M, z7driver_set_prf_div), &R::z7driver_set_prf_div_no_throw, u8 { 0x21 }),
            same(METHOD(M, z7driver_get_prf_div), &R::z7driver_get_prf_div, out),

            same(METHOD(M, search_for_file_by_type), &R::search_for_file_by_type_no_throw, u32 { 7 }, out),
            same(METHOD(M, find_all_files), &R::find_all_files_no_throw, out),
            same(METHOD(M, create_file), &R::create_file_no_throw, u32 { 1 }, u32 { 2 }, u32 { 3 }),
            same(METHOD(M, open_file), &R::open_file_no_throw, u32 { 1 }, u32 { 2 }),
            same(METHOD(M, set_file_data), &R::set_file_data_no_throw, u32 { 1 }, u32 { 2 }, u32 { 3 },
                Bytes { 4, 5 }),
            same(METHOD(M, close_file), &R::close_file_no_throw, u32 { 1 }, u32 { 2 }, true),
            same(METHOD(M, get_file_length), &R::get_file_length_no_throw, u32 { 1 }, u32 { 2 }, out)
                .answered("a length", answer(u32_reply(0x69, 300)), "0 | 300"),
            same(METHOD(M, delete_file), &R::delete_file_no_throw, u32 { 1 }, u32 { 2 }),
            same(METHOD(M, get_file_data), &R::get_file_data_no_throw, u32 { 1 }, u32 { 2 }, u32 { 3 },
                u32 { 4 }, out),
            same(METHOD(M, format_filesystem), &R::format_filesystem_no_throw, u32 { 0x10203040 }),
            same(METHOD(M, set_file), &R::set_file_no_throw, u32 { 1 }, u32 { 2 }, Bytes { 4, 5 }),
            by_hand(
                "get_file",
                [](ModelConnection& c) {
                    // Both sides get the file through the three_byte_file script: a length of 3
                    // and one chunk 7 8 9, rendered as "[07 08 09]".
                    return with_output<Bytes>([&](Bytes& data) { return c.dax.get_file(1, 2, &data); });
                },
                [](RadarInterface& r) {
                    return with_output<Bytes>([&](Bytes& data) { return r.get_file_no_throw(1, 2, data); });
                })
                .answered("a file", three_byte_file, "0 | [07 08 09]"),
        });
}

// The commands of Osprey, Falcon and Gannet.
template <typename M> std::vector<Row> application_module_rows()
{
    using R = RadarInterface;
    // Osprey, Falcon and Gannet share these rows. Failed reads leave their outputs at the presets:
    // -1234.5 for floats, 3735928559 for words and [ee ee] for bytes. So a short, garbled or
    // refused reply must not write partial values, while a decoded reply such as 10 and 60 for the
    // periodic noisemap store must write all of them.
    return joined(shared_rows<M>(),
        {
            same(METHOD(M, set_debug_level), &R::set_debug_level_no_throw, u8 { 0x21 }),
            same(METHOD(M, reset), &R::reset_no_throw),
            same(METHOD(M, reset_to_factory_preset), &R::reset_to_factory_preset_no_throw),
            same(METHOD(M, start_bootloader), &R::start_bootloader_no_throw),
            same(METHOD(M, inject_frame), &R::inject_frame_no_throw, u32 { 1 }, u32 { 1 },
                std::vector<float> { 0.5f, 1.5f }),
            same(METHOD(M, prepare_inject_frame), &R::prepare_inject_frame_no_throw, u32 { 1 }, u32 { 2 },
                u32 { 3 }),
            same(METHOD(M, system_run_test), &R::system_run_test, u8 { 0x21 }, out)
                .answered("a result", answer(get_reply(0x10, 0x50, { 1, 2 })), "0 | [01 02]")
                .answered("refused", refused, "1 | [ee ee]"),
            same(METHOD(M, load_profile), &R::load_profile_no_throw, u32 { 0x1423A2D6 }),
            same(METHOD(M, set_sensor_mode), &R::set_sensor_mode_and_submode_no_throw, u8 { 0x10 }, u8 { 2 }),
            same(METHOD(M, get_sensor_mode), &R::get_sensor_mode_no_throw, out),

            same(METHOD(M, set_sensitivity), &R::set_sensitivity_no_throw, u32 { 0x10203040 })
                .answered("acknowledged", acked, "0")
                .answered("refused", refused, "7"),
            same(METHOD(M, get_sensitivity), &R::get_sensitivity_no_throw, out),
            same(
                METHOD(M, set_tx_center_frequency), &R::set_tx_center_frequency_no_throw, u32 { 0x10203040 }),
            same(METHOD(M, get_tx_center_frequency), &R::get_tx_center_frequency_no_throw, out),
            same(METHOD(M, set_detection_zone), &R::set_detection_zone_no_throw, 0.5f, 4.5f),
            same(METHOD(M, get_detection_zone), &R::get_detection_zone_no_throw, out, out)
                .answered("two floats", answer(f32_reply(0x96A10A1C, { 0.5f, 4.5f })), "0 | 0.5 | 4.5")
                .answered("refused", refused, "7 | -1234.5 | -1234.5"),
            same(METHOD(M, get_detection_zone_limits), &R::get_detection_zone_limits_no_throw, out, out, out)
                .answered("three floats", answer(f32_reply(0x96A10A1D, { 0.25f, 9.0f, 0.5f })),
                    "0 | 0.25 | 9 | 0.5")
                // A reply that does not decode fails with 1, never with a
                // code the module did not send.
                .answered("one value where three are due", answer(f32_reply(0x96A10A1D, { 0.25f })),
                    "1 | -1234.5 | -1234.5 | -1234.5")
                .answered("a length past its end", answer(garbled(zone_limits, Garbling::LengthPastEnd)),
                    "1 | -1234.5 | -1234.5 | -1234.5")
                .answered("an error cut short of its code", answer(short_error_reply()),
                    "1 | -1234.5 | -1234.5 | -1234.5")
                .answered("refused", refused, "7 | -1234.5 | -1234.5 | -1234.5"),
            same(METHOD(M, set_led_control), &R::set_led_control_no_throw, u8 { 0x21 }, u8 { 0x43 }),
            same(METHOD(M, get_led_control), &R::get_led_control_no_throw, out),
            same(METHOD(M, set_output_control), &R::set_output_control_no_throw, u32 { 1 }, u32 { 2 }),
            same(METHOD(M, get_output_control), &R::get_output_control_no_throw, u32 { 1 }, out),
            same(METHOD(M, set_debug_output_control), &R::set_debug_output_control_no_throw, u32 { 1 },
                u32 { 2 }),
            same(METHOD(M, get_debug_output_control), &R::get_debug_output_control_no_throw, u32 { 1 }, out),

            same(METHOD(M, load_noisemap), &R::load_noisemap_no_throw),
            same(METHOD(M, delete_noisemap), &R::delete_noisemap_no_throw),
            same(METHOD(M, store_noisemap), &R::store_noisemap_no_throw),
            same(METHOD(M, set_noisemap_control), &R::set_noisemap_control_no_throw, u32 { 0x10203040 }),
            same(METHOD(M, get_noisemap_control), &R::get_noisemap_control_no_throw, out),
            same(METHOD(M, set_periodic_noisemap_store), &R::set_periodic_noisemap_store_no_throw, u32 { 1 },
                u32 { 2 }),
            same(METHOD(M, get_periodic_noisemap_store), &R::get_periodic_noisemap_store_no_throw, out, out)
                .answered("two words", answer(get_reply(0x11, 0, u32s({ 10, 60 }))), "0 | 10 | 60"),

            by_hand(
                "get_parameter_file",
                [](ModelConnection& c) {
                    // The method takes a pointer to the text and the operation a reference;
                    // with_output gives each one string that starts at its preset.
                    return with_output<std::string>(
                        [&](std::string& text) { return c.get<M>().get_parameter_file("a.cfg", &text); });
                },
                [](RadarInterface& r) {
                    return with_output<std::string>(
                        [&](std::string& text) { return r.get_parameter_file_no_throw("a.cfg", text); });
                })
                .answered("a text", answer(text_reply(0x32BA7623, "x=1")), "0 | \"x=1\""),
            by_hand(
                "get_profileid",
                [](ModelConnection& c) {
                    // The id 0x1423A2D6 is rendered in decimal as 337879766.
                    return with_output<u32>([&](u32& id) { return c.get<M>().get_profileid(&id); });
                },
                [](RadarInterface& r) {
                    return with_output<u32>([&](u32& id) { return r.get_profileid_no_throw(id); });
                })
                .answered("an id", answer(u32_reply(0x74, 0x1423A2D6)), "0 | 337879766"),
            by_hand(
                "set_parameter_file",
                [](ModelConnection& c) {
                    // The method takes pointers, so the name and text live in the lambda for the
                    // duration of the call.
                    const std::string name = "a.cfg", text = "x=1";
                    return outcome([&] { return c.get<M>().set_parameter_file(&name, &text); });
                },
                [](RadarInterface& r) {
                    // The operation takes the same two strings directly; a refused call must give
                    // 7 on both sides.
                    return outcome([&] { return r.set_parameter_file_no_throw("a.cfg", "x=1"); });
                })
                .answered("refused", refused, "7"),

            same(METHOD(M, get_iopin_control), &R::get_iopin_control_no_throw, u32 { 1 }, out, out)
                .answered("two words", answer(get_reply(0x11, 0, u32s({ 5, 6 }))), "0 | 5 | 6")
                .answered("one word where two are due", answer(get_reply(0x11, 0, u32s({ 5 }))),
                    "1 | 3735928559 | 3735928559"),
        });
}

// Corvid runs none of the shared pin or baud rows. Its info getters are compared with the plain
// operations, so an exception thrown under the silent module must match on both sides.
std::vector<Row> corvid_rows()
{
    using M = Sarvik::Corvid;
    using R = RadarInterface;
    // Of these rows, only serial-number and set_sensitivity are also run against an answering or
    // refusing module, beside the ping checks that ping_row adds.
    return {
        same(METHOD(M, set_debug_level), &R::set_debug_level_no_throw, u8 { 0x21 }),
        ping_row<M>(),
        same(METHOD(M, get_item_number), &R::get_item_number, out),
        same(METHOD(M, get_order_code), &R::get_order_code, out),
        same(METHOD(M, get_firmware_id), &R::get_firmware_id, out),
        same(METHOD(M, get_firmware_version), &R::get_firmware_version, out),
        same(METHOD(M, get_serial_number), &R::get_serial_number, out)
            .answered("a text", answer(system_info_reply("SN-1")), "0 | \"SN-1\""),
        same(METHOD(M, get_build_info), &R::get_build_info, out),
        same(METHOD(M, get_app_id_list), &R::get_app_id_list, out),

        same(METHOD(M, reset), &R::reset_no_throw),
        same(METHOD(M, start_bootloader), &R::start_bootloader_no_throw),
        same(METHOD(M, set_sensor_mode_run), &R::set_sensor_mode_run_no_throw),
        same(METHOD(M, set_sensor_mode_idle), &R::set_sensor_mode_idle_no_throw),
        same(METHOD(M, load_sleep_profile), &R::load_sleep_profile_no_throw),
        same(METHOD(M, load_respiration_profile), &R::load_respiration_profile_no_throw),

        same(METHOD(M, enable_baseband_ap), &R::enable_baseband_ap_no_throw),
        same(METHOD(M, disable_baseband_ap), &R::disable_baseband_ap_no_throw),
        same(METHOD(M, enable_baseband_iq), &R::enable_baseband_iq_no_throw),
        same(METHOD(M, disable_baseband_iq), &R::disable_baseband_iq_no_throw),
        same(METHOD(M, disable_resp_output), &R::disable_resp_output_no_throw),
        same(METHOD(M, enable_resp_output), &R::enable_resp_output_no_throw),
        same(METHOD(M, set_detection_zone), &R::set_detection_zone_no_throw, 0.5f, 4.5f),
        same(METHOD(M, set_sensitivity), &R::set_sensitivity_no_throw, u32 { 0x10203040 })
            .answered("refused", refused, "7"),
        same(METHOD(M, set_led_control), &R::set_led_control_no_throw, u8 { 0x21 }, u8 { 0x43 }),
    };
}

std::vector<Row> not_supported_rows()
{
    using M = Sarvik::NotSupported;
    using R = RadarInterface;
    // The answer of the older setters: {0x11, 0x00, id}.
    const auto setter_answer = [](uint8_t id) { return answer(get_reply(0x00, id, u32s({ 0 }))); };
    // These methods are compared with operations that return values or throw. Success reads "ok"
    // or the value, and a refusal must raise the same sarvik error, code and message included.
    return {
        // The value comes back widened, never negative.
        by_hand(
            "get_z7_io_pin_value",
            [](ModelConnection& c) {
                // The reply byte 0xC8 must read 200, not the -56 it would give as a signed byte.
                return outcome([&] { return c.not_supported.get_z7_io_pin_value(0x21); });
            },
            [](RadarInterface& r) { return outcome([&] { return r.get_z7_io_pin_value(0x21); }); })
            .answered("a value", answer(get_reply(0x11, 0x36, { 0xC8 })), "200"),
        same(METHOD(M, set_z7_io_pin_value), &R::set_z7_io_pin_value, u8 { 0x21 }, u8 { 0x43 })
            .answered("answered", setter_answer(0x35), "0"),
        same(METHOD(M, set_z7_io_pin_mode), &R::set_z7_io_pin_mode, u8 { 0x21 }, u8 { 0x43 }),
        same(METHOD(M, set_z7_io_pin_dir), &R::set_z7_io_pin_dir, u8 { 0x21 }, u8 { 0x43 }),
        same(METHOD(M, set_z7_io_pin_enable), &R::set_z7_io_pin_enable, u8 { 0x21 }),
        same(METHOD(M, set_z7_io_pin_disable), &R::set_z7_io_pin_disable, u8 { 0x21 }),
        by_hand(
            "read_z7_spi",
            [](ModelConnection& c) { return outcome([&] { return c.not_supported.read_z7_spi(0x21); }); },
            [](RadarInterface& r) { return outcome([&] { return r.read_z7_spi(0x21); }); })
            .answered("a value", answer(get_reply(0x11, 0x32, { 0xC8 })), "200"),
        same(METHOD(M, write_z7_spi), &R::write_z7_spi, u8 { 0x21 }, u8 { 0x43 }),
        same(METHOD(M, set_z7_fps), &R::set_z7_fps, u32 { 0x10203040 }),

        same(METHOD(M, set_parameter_file), &R::set_parameter_file, std::string("a.cfg"), std::string("x=1"))
            .answered("acknowledged", acked, "ok")
            .answered("refused", refused, sarvik(module_error_code, "set_parameter_file failed")),
        same(METHOD(M, get_parameter_file), &R::get_parameter_file, std::string("a.cfg"))
            .answered("a text", answer(text_reply(0x32BA7623, "x=1")), "\"x=1\""),
        same(METHOD(M, load_profile), &R::load_profile, u32 { 0x1423A2D6 })
            .answered("acknowledged", acked, "ok")
            .answered("refused", refused, sarvik(module_error_code, "load profile failed")),
        same(METHOD(M, set_application_user_zone), &R::set_application_user_zone_no_throw, 0.5f, 4.5f)
            .answered("refused", refused, "7"),
        same(METHOD(M, get_application_user_zone), &R::get_application_user_zone_no_throw, out, out)
            .answered("two floats", answer(f32_reply(0xA53695BB, { 1.5f, 3.5f })), "0 | 1.5 | 3.5"),
    };
}

#undef METHOD

// ---- running a row ----------------------------------------------------------------

// What a call did: its outcome and the payloads the module received.
struct Effect {
    // The outcome string as call_with, with_output or outcome rendered it.
    std::string outcome;
    // Each payload the module received during the call, as hex text, in arrival order.
    std::vector<std::string> sent;
};

// No command begins with these bytes; the module stays silent on them.
const Bytes marker_prefix { 0xEE, 0x5F };

// Runs the rows of one model over one connection. markers keeps counting across rows, so each
// marker differs from the one sent just before it.
class CommandRunner {
public:
    explicit CommandRunner(ModelConnection& connection)
        : c(connection)
    { }

    void check(const std::string& model, const Row& row)
    {
        SCOPED_TRACE(model + "::" + row.name);
        // The silent pass runs with a timeout of 0 and the answered passes with 2; only the
        // scripted answers are given the longer timeout.
        c.radar().set_default_timeout(0);
        // An empty script leaves only the marker rule, so nothing answers the call.
        script({});
        const Effect silent = compare(row, "silent");
        // Every command must put at least one payload on the wire, even when nothing answers.
        EXPECT_FALSE(silent.sent.empty()) << "nothing sent";

        c.radar().set_default_timeout(2);
        for (const Answer& answer : row.answers) {
            script(answer.rules);
            // Inside compare the method is checked against the operation; here the method is also
            // checked against the row's exact expected outcome.
            EXPECT_EQ(answer.expected, compare(row, answer.label).outcome) << answer.label;
        }
    }

private:
    void script(std::vector<simmodule::Rule> rules)
    {
        // Put first so that marker payloads match the silent rule before a fallback such as
        // Rule({}) can answer them. The rules are taken by value, so the row's answers stay
        // unchanged.
        rules.insert(rules.begin(), simmodule::Rule(marker_prefix));
        c.module().set_rules(std::move(rules));
    }

    // The method's effect, checked against the operation's under the same
    // script.
    Effect compare(const Row& row, const std::string& label)
    {
        // The method runs first, then the operation, each with its own observe, under the same
        // script, so both face the same replies.
        const Effect method = observe([&] { return row.method(c); });
        const Effect operation = observe([&] { return row.operation(c.radar()); });
        EXPECT_EQ(operation.outcome, method.outcome) << label;
        EXPECT_EQ(operation.sent, method.sent) << label;
        // Returns the method's effect, which check compares with the expected outcome.
        return method;
    }

    // Everything the call sent has reached the module once a marker written
    // after it has.
    template <typename Call> Effect observe(Call call)
    {
        // Cleared first, so only this call's payloads and its marker are counted.
        c.module().clear_received();
        // The call returns before the marker is written, so its payloads precede the marker on the
        // connection.
        Effect effect { call(), {} };
        Bytes marker = marker_prefix;
        // Incremented on every observe, so a marker left over from an earlier call cannot satisfy
        // this wait.
        marker.push_back(static_cast<uint8_t>(++markers));
        c.radar().send_command(testsupport::frame(marker));
        const bool arrived = testsupport::eventually([&] {
            const auto received = c.module().received();
            // The wait ends only when this marker is the last payload received.
            return !received.empty() && received.back() == marker;
        });
        EXPECT_TRUE(arrived) << "the marker did not arrive";
        auto received = c.module().received();
        // The marker is dropped only if it arrived; otherwise everything received is kept, so the
        // failure message shows what did come.
        if (arrived)
            received.pop_back();
        for (const Bytes& payload : received)
            effect.sent.push_back(testsupport::to_hex(payload));
        return effect;
    }

    ModelConnection& c;
    int markers = 0;
};

void check_all(const std::string& model, const std::vector<Row>& rows)
{
    // One connection for all of a model's rows; the module's error checks at the end cover every
    // row.
    ModelConnection connection;
    CommandRunner runner(connection);
    for (const Row& row : rows)
        runner.check(model, row);
    // Any malformed frame or module-side error across all the rows fails the test.
    EXPECT_EQ(0u, connection.module().framing_errors());
    EXPECT_TRUE(connection.module().errors().empty());
}

TEST(ModelCommands, Dax)
{
    check_all("Dax", dax_rows());
}

TEST(ModelCommands, Osprey)
{
    // Osprey, Falcon and Gannet run the same rows, each on its own model object.
    check_all("Osprey", application_module_rows<Sarvik::Osprey>());
}

TEST(ModelCommands, Falcon)
{
    check_all("Falcon", application_module_rows<Sarvik::Falcon>());
}

TEST(ModelCommands, Gannet)
{
    check_all("Gannet", application_module_rows<Sarvik::Gannet>());
}

TEST(ModelCommands, Corvid)
{
    check_all("Corvid", corvid_rows());
}

TEST(ModelCommands, NotSupported)
{
    check_all("NotSupported", not_supported_rows());
}

// The logger's level is the connection's own business: nothing goes to the
// module before the ping that follows.
TEST(ModelCommands, CorvidSetLogLevelSendsNothing)
{
    ModelConnection connection;
    // Any payload is answered with a pong whose value is 1.
    connection.module().add_rule(simmodule::Rule({}).reply(simmodule::pong_reply(1)));
    EXPECT_EQ(0, connection.corvid.set_log_level(5));
    uint32_t pong = 0;
    EXPECT_EQ(0, connection.corvid.ping(&pong));
    // Exactly one payload arrived, so set_log_level sent none, and that one payload is the ping's,
    // starting with 0x01.
    ASSERT_EQ(1u, connection.module().received_count());
    EXPECT_EQ(0x01, connection.module().received_at(0).at(0));
}

} // namespace model_commands
