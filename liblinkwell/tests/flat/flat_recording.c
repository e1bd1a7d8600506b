/* Recording, reading and playing back through the flat functions: a session
 * recorded from the simulated module, read back record by record, converted
 * into the messages it was recorded from and replayed through a playback
 * connection; the text outputs at their capacity boundaries; several
 * recorders on one connection; a recorder that outlives its connection. */
#define _POSIX_C_SOURCE 200809L

#include "flat_check.h"
#include "flat_fixture.h"

#include <dirent.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

/* Single-bit data types, combined with | when one recorder records both. */
#define SLEEP_TYPE 0x4u
#define BYTE_TYPE 0x800u

/* The module is asked for its profile id and parameter file when a session
 * starts: it refuses both at once. */
static void refuse_session_queries(struct Fixture* f)
{
    /* Rules keyed by the request prefixes 90 74 and 90 72 that answer with error 5; callers
       install them before a recorder starts a session. */
    sim_error(f->sim, "90 74", 5);
    sim_error(f->sim, "90 72", 5);
}

/* A reader that opened nothing has no format version: nothing converts. */
static void check_unopened_reader(const unsigned char* record, unsigned int size)
{
    /* packet is filled with 0xEE and length is set to 99, so any write by the failed conversion
       would be seen. */
    unsigned char packet[64];
    unsigned int length = 99;
    DataReader* unopened = data_reader_create();

    memset(packet, 0xEE, sizeof packet);
    CHECK_INT(1,
        data_record_to_binary_packet(unopened, record, size, SLEEP_TYPE, 0, packet, &length, sizeof packet));
    CHECK_INT(0, length);
    CHECK_INT(0xEE, packet[0]);
    data_reader_destroy(unopened);
}

/* Reads the session back and converts every record: the user header, the
 * CSV header line (which converts to nothing) and the sleep messages
 * first .. first + count - 1, byte for byte and field by field. Read again
 * without room, the same records are taken, without their bytes. */
static void check_session(const char* index_file, unsigned int first, unsigned int count,
    const char* user_header, unsigned int user_header_size)
{
    unsigned char record[512];
    unsigned char packet[128];
    /* damaged starts at 99, so the later check proves that get_damaged_data_types wrote 0. records
       counts every record read, empty ones included, for the second pass. */
    unsigned int size = 0, type = 0, length = 0, headers = 0, csv_lines = 0, converted = 0, damaged = 99;
    unsigned int records = 0, taken = 0;
    long long epoch = 0;
    unsigned char is_header = 0;
    struct Payload message;
    DataReader* reader = data_reader_create();

    CHECK_INT(0, data_reader_open(reader, index_file, (int)strlen(index_file), -1));
    CHECK_INT(1, data_reader_is_open(reader));
    /* The reader's end is tested before each read. A read that fails also ends the loop, and the
       count checks after it then fail. */
    while (!data_reader_at_end(reader)
        && data_reader_read_record(reader, record, &size, sizeof record, &type, &epoch, &is_header) == 0) {
        ++records;
        if (size == 0)
            continue; /* the close of the last data file */
        CHECK_INT(SLEEP_TYPE, type);
        /* The user header comes back byte for byte at its own size, with the embedded NUL and the
           byte after it. Converting it gives 1 and length 0 even with the flag argument set to 1. */
        if (is_header) {
            ++headers;
            CHECK_INT(user_header_size, size);
            CHECK(memcmp(record, user_header, user_header_size) == 0);
            CHECK_INT(1,
                data_record_to_binary_packet(reader, record, size, type, 1, packet, &length, sizeof packet));
            CHECK_INT(0, length);
            continue;
        }
        /* Reset before each conversion, so a length of 0 proves that the failed call wrote it. */
        length = 99;
        /* A failed conversion is accepted only before the first message converts. Together with
           the csv_lines check below, exactly one such record must exist. */
        if (data_record_to_binary_packet(reader, record, size, type, 0, packet, &length, sizeof packet)
            != 0) {
            /* Only the header line before the first message. */
            CHECK_INT(0, converted);
            CHECK_INT(0, length);
            ++csv_lines;
            continue;
        }
        /* Builds the bytes of message first + converted, as they were sent, for the byte
           comparison. */
        sleep_message(&message, first + converted);
        CHECK_INT(message.size, length);
        CHECK(memcmp(packet, message.bytes, message.size) == 0);
        {
            unsigned int frame_counter = 0, state = 0, quality = 0;
            float rpm = 0, distance = 0, slow = 0, fast = 0;
            /* For message 2 the expected values are: frame counter 2, state 2 % 3 = 2, rpm 2.5,
               distance 0.5, slow 2.25, fast 2.75 and quality 52. Exact float equality holds
               because these small values are exact in float. */
            const float n = (float)(first + converted);
            CHECK_INT(0,
                data_record_to_sleep_data(reader, record, size, type, 0, &frame_counter, &state, &rpm,
                    &distance, &quality, &slow, &fast));
            CHECK_INT(first + converted, frame_counter);
            CHECK_INT((first + converted) % 3, state);
            CHECK(rpm == n + 0.5f && distance == n / 4 && slow == n + 0.25f && fast == n + 0.75f);
            CHECK_INT(50 + first + converted, quality);
        }
        /* Only the first message also tests a capacity of 5 and the unopened reader, both with a
           real record. */
        if (converted == 0) {
            unsigned char cut[64];
            memset(cut, 0xEE, sizeof cut);
            length = 99;
            /* Cut to the capacity without notice. */
            CHECK_INT(0, data_record_to_binary_packet(reader, record, size, type, 0, cut, &length, 5));
            CHECK_INT(5, length);
            CHECK(memcmp(cut, message.bytes, 5) == 0);
            /* The byte at index 5, still 0xEE, shows that nothing was written past the capacity. */
            CHECK_INT(0xEE, cut[5]);
            check_unopened_reader(record, size);
        }
        ++converted;
    }
    CHECK_INT(1, data_reader_at_end(reader));
    /* Nothing was passed over in an intact session. */
    CHECK_INT(0, data_reader_get_damaged_data_types(reader, &damaged));
    CHECK_INT(0, damaged);
    CHECK_INT(count, converted);
    CHECK_INT(1, csv_lines);
    CHECK_INT(user_header ? 1 : 0, headers);

    /* The same reader object is closed and opened again for the second pass. */
    data_reader_close(reader);
    CHECK_INT(0, data_reader_open(reader, index_file, (int)strlen(index_file), -1));
    /* Each read with a NULL buffer and no room still consumes one record, reports size 0 and tells
       the type, the empty closing record included. The bound taken <= records stops a reader that
       never reaches its end one read past the first pass: after 7 reads when 6 records were read
       before. */
    for (; taken <= records && !data_reader_at_end(reader); ++taken) {
        size = 99;
        CHECK_INT(0, data_reader_read_record(reader, NULL, &size, 0, &type, &epoch, &is_header));
        CHECK_INT(0, size);
        CHECK_INT(SLEEP_TYPE, type);
    }
    CHECK_INT(records, taken);
    CHECK_INT(1, data_reader_at_end(reader));
    data_reader_destroy(reader);
}

/* Plays the session through a playback connection, whose queues then hold
 * the sleep messages first .. first + count - 1. The player's handle goes
 * first: the connection keeps the player. */
static void replay(const char* index_file, unsigned int first, unsigned int count)
{
    /* -1 sentinels show which outputs the getters did not write. */
    int state = -1, loop = -1, frame_counter = 0, sleep_state = 0, quality = 0;
    float rate = 0, rpm = 0, distance = 0, slow = 0, fast = 0;
    long long duration = -1;
    unsigned int n;
    LinkwellHandle* playback;
    Z3_Type* z3;
    DataPlayerHandle player = data_player_create(index_file, (int)strlen(index_file), -1);

    CHECK(player != NULL);
    CHECK_INT(0, data_player_get_duration(player, &duration));
    CHECK(duration >= 0);
    /* A position past the end is refused with 1, and so is state 3; the state then reads 0. */
    CHECK_INT(1, data_player_set_position(player, duration + 1));
    CHECK_INT(1, data_player_set_state(player, 3));
    CHECK_INT(0, data_player_get_state(player, &state));
    CHECK_INT(0, state);
    /* 7 is accepted and reads back as 1. Looping is switched off again before play. */
    CHECK_INT(0, data_player_set_loop_mode_enabled(player, 7));
    CHECK_INT(0, data_player_get_loop_mode_enabled(player, &loop));
    CHECK_INT(1, loop);
    CHECK_INT(0, data_player_set_loop_mode_enabled(player, 0));
    /* A rate of -1.0 is accepted and reads back unchanged. */
    CHECK_INT(0, data_player_set_playback_rate(player, -1.0f));
    CHECK_INT(0, data_player_get_playback_rate(player, &rate));
    CHECK(rate == -1.0f);

    playback = vmx_create_linkwell_playback(player, 0);
    z3 = vmx_get_z3(playback);
    CHECK(z3 != NULL);
    /* Playing moves the state from 0 to 1. */
    CHECK_INT(0, data_player_play(player));
    CHECK_INT(0, data_player_get_state(player, &state));
    CHECK_INT(1, state);
    /* Destroying the handle while playing is allowed because the connection keeps the player; the
       messages below still arrive through it. */
    data_player_destroy(player);

    /* wait_for_count returns how many messages are queued; exactly count must arrive. */
    CHECK_INT(count, wait_for_count(vmx_peek_message_respiration_sleep, z3, (int)count));
    /* Messages are read in order, so the read for n must carry frame counter n. */
    for (n = first; n < first + count; ++n) {
        flat_case("replay: message %u", n);
        CHECK_INT(0,
            vmx_read_message_respiration_sleep(
                z3, &frame_counter, &sleep_state, &rpm, &distance, &quality, &slow, &fast));
        CHECK_INT(n, frame_counter);
        CHECK_INT(n % 3, sleep_state);
        CHECK(rpm == (float)n + 0.5f && fast == (float)n + 0.75f);
    }
    /* The interface from vmx_get_z3 is destroyed before its connection. */
    vmx_destroy_Z3_interface(z3);
    vmx_destroy_linkwell(playback);
}

/* A record longer than the room is cut to it and consumed all the same. */
static void short_read(const char* index_file)
{
    unsigned char whole[512];
    unsigned char cut[8];
    unsigned int size = 0, whole_size = 0, type = 0;
    long long epoch = 0;
    unsigned char is_header = 0;
    DataReader* reader = data_reader_create();

    CHECK_INT(0, data_reader_open(reader, index_file, (int)strlen(index_file), -1));
    /* Peeking does not consume. The first record is seen whole and must be the user header, longer
       than the 3 bytes used below. */
    CHECK_INT(
        0, data_reader_peek_record(reader, whole, &whole_size, sizeof whole, &type, &epoch, &is_header));
    CHECK_INT(1, is_header);
    CHECK(whole_size > 3);
    memset(cut, 0xEE, sizeof cut);
    /* With room for 3 bytes the read still succeeds, reports size 3 and writes only those bytes,
       so cut[3] stays 0xEE. */
    CHECK_INT(0, data_reader_read_record(reader, cut, &size, 3, &type, &epoch, &is_header));
    CHECK_INT(3, size);
    CHECK(memcmp(cut, whole, 3) == 0);
    CHECK_INT(0xEE, cut[3]);
    /* The next peek is no longer the header, so the cut read consumed the whole record. */
    CHECK_INT(0, data_reader_peek_record(reader, whole, &size, sizeof whole, &type, &epoch, &is_header));
    CHECK_INT(0, is_header);
    data_reader_destroy(reader);
}

/* The folder of index_file into directory; 0 when it names none or the
 * folder does not fit. */
static int directory_of(const char* index_file, char* directory, size_t size)
{
    const char* slash = strrchr(index_file, '/');
    /* slash - index_file is the folder's length, and one more byte is needed for the NUL. For
       "./a/idx" the length is 3, which fits a size of 4 but not a size of 3. */
    if (!slash || (size_t)(slash - index_file) >= size)
        return 0;
    memcpy(directory, index_file, (size_t)(slash - index_file));
    directory[slash - index_file] = '\0';
    return 1;
}

/* The session's data files (every file beside the index file but the index
 * file) emptied: the reader passes over their records and tells their type;
 * the index file itself still opens. */
static void data_files_emptied(const char* index_file)
{
    char directory[1024];
    char path[2048];
    unsigned char record[512];
    unsigned int size = 0, type = 0, damaged = 0, emptied = 0;
    long long epoch = 0;
    unsigned char is_header = 0;
    const char* slash = strrchr(index_file, '/');
    const char* index_name = slash ? slash + 1 : index_file;
    DIR* listing;
    struct dirent* entry;
    DataReader* reader;

    if (!directory_of(index_file, directory, sizeof directory)) {
        CHECK(!"an index file in a directory");
        return;
    }
    listing = opendir(directory);
    CHECK(listing != NULL);
    while (listing && (entry = readdir(listing)) != NULL) {
        /* Skips ., .., any hidden name and the index file itself; everything else in the folder is
           emptied. */
        if (entry->d_name[0] == '.' || strcmp(entry->d_name, index_name) == 0)
            continue;
        snprintf(path, sizeof path, "%s/%s", directory, entry->d_name);
        CHECK_INT(0, truncate(path, 0));
        ++emptied;
    }
    if (listing)
        closedir(listing);
    /* At least one data file must have been found. */
    CHECK(emptied > 0);

    reader = data_reader_create();
    CHECK_INT(0, data_reader_open(reader, index_file, (int)strlen(index_file), -1));
    /* Right after opening, nothing is reported damaged; the empty files are reported only once
       reading reaches them. */
    CHECK_INT(0, data_reader_get_damaged_data_types(reader, &damaged));
    CHECK_INT(0, damaged);
    /* The only read fails with 1 and size 0 and leaves the reader at its end. The sleep type is
       then reported as damaged. */
    CHECK_INT(1, data_reader_read_record(reader, record, &size, sizeof record, &type, &epoch, &is_header));
    CHECK_INT(0, size);
    CHECK_INT(1, data_reader_at_end(reader));
    CHECK_INT(0, data_reader_get_damaged_data_types(reader, &damaged));
    CHECK_INT(SLEEP_TYPE, damaged);
    data_reader_destroy(reader);
}

/* Ways of damaging a data file. */
static int empty_file(const char* path)
{
    /* Each of these returns 0 on success, which the caller checks. */
    return truncate(path, 0);
}
static int remove_file(const char* path)
{
    return unlink(path);
}
static int cut_to_one_byte(const char* path)
{
    return truncate(path, 1);
}

static const struct DamageRow {
    const char* name;
    int (*apply)(const char* path);
} damage_rows[] = {
    { "emptied", empty_file },
    { "missing", remove_file },
    { "cut to one byte", cut_to_one_byte },
};

/* A session of byte data records "r0" .. "r2" and then two sleep messages,
 * so that the sleep file holds the session's last records, recorded by hand
 * and that file damaged as the row says. A loop that reads while the reader
 * is not at its end gets the three byte records and no failed read; the
 * sleep type is told as passed over. */
static void last_records_damaged(const struct DamageRow* row, unsigned int number)
{
    char session_id[32];
    char index_file[1024];
    char directory[1024];
    char path[2048];
    unsigned char record[512];
    unsigned int size = 0, type = 0, damaged = 0, n, byte_records = 0, failed = 0;
    long long epoch = 0;
    unsigned char is_header = 0;
    struct Payload message;
    DIR* listing;
    struct dirent* entry;
    DataReader* reader;
    /* A recorder made on its own, with no connection; it records only what vmx_process hands it. */
    DataRecorderHandle recorder = vmx_create_data_recorder();
    RecordingOptionsHandle options = vmx_create_recording_options();

    /* The row number makes each session id, and so each session's files, separate. */
    snprintf(session_id, sizeof session_id, "last-records-%u", number);
    set_session_id(options, session_id, (int)strlen(session_id));
    CHECK_INT(0, vmx_start_recording(recorder, BYTE_TYPE | SLEEP_TYPE, ".", 1, options));
    for (n = 0; n < 3; ++n) {
        /* Each byte record is built as 0xA0, 0x10, 'r', '0' + n. The reader later gives these back
           as 2-byte records: 'r' and the digit. */
        payload_start(&message, 0xA0);
        put_u8(&message, 0x10);
        put_u8(&message, 'r');
        put_u8(&message, '0' + n);
        CHECK_INT(0, vmx_process(recorder, BYTE_TYPE, message.bytes, (unsigned int)message.size));
    }
    /* The two sleep messages come after all the byte records, so the sleep file holds the
       session's last records. */
    for (n = 1; n <= 2; ++n) {
        sleep_message(&message, n);
        CHECK_INT(0, vmx_process(recorder, SLEEP_TYPE, message.bytes, (unsigned int)message.size));
    }
    /* The index file path is taken while the recorder still exists. */
    CHECK(index_file_of(recorder, session_id, index_file, sizeof index_file));
    vmx_destroy_recording_options(options);
    vmx_destroy_data_recorder(recorder);

    if (!directory_of(index_file, directory, sizeof directory)) {
        CHECK(!"an index file in a directory");
        return;
    }
    listing = opendir(directory);
    CHECK(listing != NULL);
    while (listing && (entry = readdir(listing)) != NULL)
        if (strncmp(entry->d_name, "sarvik_sleep", 12) == 0) {
            snprintf(path, sizeof path, "%s/%s", directory, entry->d_name);
            CHECK_INT(0, row->apply(path));
        }
    if (listing)
        closedir(listing);

    reader = data_reader_create();
    CHECK_INT(0, data_reader_open(reader, index_file, (int)strlen(index_file), -1));
    /* A failed read is counted and ends the loop. The damaged sleep file must instead end the
       reading silently after the third byte record. */
    while (!data_reader_at_end(reader)) {
        if (data_reader_read_record(reader, record, &size, sizeof record, &type, &epoch, &is_header) != 0) {
            ++failed;
            break;
        }
        CHECK_INT(BYTE_TYPE, type);
        CHECK_INT(2, size);
        CHECK(record[0] == 'r' && record[1] == '0' + byte_records);
        ++byte_records;
    }
    CHECK_INT(0, failed);
    CHECK_INT(3, byte_records);
    CHECK_INT(1, data_reader_at_end(reader));
    CHECK_INT(0, data_reader_get_damaged_data_types(reader, &damaged));
    /* The sleep type is reported as passed over. */
    CHECK_INT(SLEEP_TYPE, damaged);
    data_reader_destroy(reader);
}

static void last_records_damaged_rows(void)
{
    unsigned int i;
    for (i = 0; i < sizeof damage_rows / sizeof damage_rows[0]; ++i) {
        flat_case("the file of the last records %s", damage_rows[i].name);
        /* i doubles as the session id's number. */
        last_records_damaged(&damage_rows[i], i);
    }
}

static void round_trip(void)
{
    /* Five bytes with a NUL in the middle. check_session compares by size, so the NUL must not end
       the header. */
    static const char header[] = { 'H', 'D', 'R', '\0', '!' };
    struct Fixture f;
    struct Payload message;
    char index_file[1024];
    DataRecorderHandle recorder;
    RecordingOptionsHandle options = vmx_create_recording_options();
    RecordingSplitSizeHandle split = vmx_create_recording_split_size();

    flat_case("round trip: record");
    CHECK(fixture_open(&f));
    refuse_session_queries(&f);
    recorder = vmx_get_data_recorder(f.handle);
    CHECK(recorder != NULL);
    /* Options and split rules are copied in: released before use. */
    set_byte_count(split, 1 << 20);
    set_file_split_size(options, split);
    vmx_destroy_recording_split_size(split);
    /* 10 is the length of "round-trip". The "." and 1 below name the current folder, which is the
       temporary one. */
    set_session_id(options, "round-trip", 10);
    set_user_header(options, header, (int)sizeof header);
    CHECK_INT(0, vmx_start_recording(recorder, SLEEP_TYPE, ".", 1, options));
    /* The options may be released as soon as recording has started. */
    vmx_destroy_recording_options(options);

    /* A recorder of a connection takes nothing from the caller. */
    sleep_message(&message, 99);
    CHECK_INT(1, vmx_process(recorder, SLEEP_TYPE, message.bytes, (unsigned int)message.size));
    /* Messages 1 to 3 come from the module. Message 99, given directly, was refused, so
       check_session and replay expect only 1 to 3. */
    send_sleep_messages(&f, 1, 3);
    /* The index file is fetched before the recorder is stopped and destroyed. */
    CHECK(index_file_of(recorder, "round-trip", index_file, sizeof index_file));
    vmx_stop_recording(recorder, SLEEP_TYPE);
    vmx_destroy_data_recorder(recorder);
    fixture_close(&f);

    flat_case("round trip: read back");
    check_session(index_file, 1, 3, header, sizeof header);
    flat_case("round trip: a short read");
    short_read(index_file);
    flat_case("round trip: replay");
    replay(index_file, 1, 3);
    flat_case("round trip: its data files emptied");
    /* Runs last because it empties the data files that the checks before it read. */
    data_files_emptied(index_file);
}

/* ---- text outputs ---------------------------------------------------------- */

static RecordingOptionsHandle text_options;
/* Shared with the row getters, which take no context argument; set up and torn down in
   text_outputs. */
static DataRecorderHandle text_recorder;
static DataReader* text_reader;
static DataPlayerHandle text_player;

static int options_session_id(char* buffer, unsigned int* length, unsigned int capacity)
{
    return get_session_id(text_options, buffer, length, capacity);
}
static int recorder_basename(char* buffer, unsigned int* length, unsigned int capacity)
{
    return vmx_get_basename_for_data_type(text_recorder, SLEEP_TYPE, buffer, length, capacity);
}
static int recorder_session_directory(char* buffer, unsigned int* length, unsigned int capacity)
{
    return vmx_get_recording_dir_for_session_id(text_recorder, "text-live", 9, buffer, length, capacity);
}
static int recorder_type_directory(char* buffer, unsigned int* length, unsigned int capacity)
{
    return vmx_get_recording_dir_for_data_type(text_recorder, SLEEP_TYPE, buffer, length, capacity);
}
static int reader_session_id(char* buffer, unsigned int* length, unsigned int capacity)
{
    return data_reader_get_session_id(text_reader, buffer, length, capacity);
}
static int player_meta_filename(char* buffer, unsigned int* length, unsigned int capacity)
{
    return data_player_get_meta_filename(text_player, buffer, length, capacity);
}

struct TextRow {
    const char* label;
    int (*get)(char* buffer, unsigned int* length, unsigned int capacity);
    const char* expected; /* NULL: any non-empty text */
};

/* The text with room exactly enough (all of it, no terminator) and one byte
 * short (1, length 0, nothing written). */
static void check_text_output(const struct TextRow* row)
{
    char buffer[1024];
    char text[1024];
    /* 12345 shows whether a call wrote length. */
    unsigned int length = 12345;
    unsigned int n;

    flat_case("text output: %s", row->label);
    /* A full read gives the text's length n, which must leave room in text for a terminator. */
    CHECK_INT(0, row->get(text, &length, sizeof text));
    n = length;
    CHECK(n > 0 && n < sizeof text);
    /* Stops here so that an out-of-range n is never used as an index. */
    if (n == 0 || n >= sizeof text)
        return;
    text[n] = '\0';
    if (row->expected)
        CHECK_TEXT(row->expected, text);

    memset(buffer, '#', sizeof buffer);
    length = 12345;
    /* With room of exactly n, all n bytes arrive and no terminator, so buffer[n] stays '#'. For
       the base name sarvik_sleep, n is 12: room 12 succeeds and room 11 fails. */
    CHECK_INT(0, row->get(buffer, &length, n));
    CHECK_INT(n, length);
    CHECK(memcmp(buffer, text, n) == 0);
    CHECK_INT('#', buffer[n]);

    memset(buffer, '#', sizeof buffer);
    length = 12345;
    /* One byte short: the call returns 1, sets length to 0, and writes not even the first byte. */
    CHECK_INT(1, row->get(buffer, &length, n - 1));
    CHECK_INT(0, length);
    CHECK_INT('#', buffer[0]);

    /* The length output may be left out. */
    CHECK_INT(0, row->get(buffer, NULL, n));
    CHECK(memcmp(buffer, text, n) == 0);
}

static void text_outputs(void)
{
    static const struct TextRow rows[] = {
        { "options' session id", options_session_id, "text-options" },
        { "base name", recorder_basename, "sarvik_sleep" },
        { "directory of a session", recorder_session_directory, NULL },
        { "directory of a type", recorder_type_directory, NULL },
        { "reader's session id", reader_session_id, "text-file" },
        { "player's index file", player_meta_filename, NULL },
    };
    char index_file[1024];
    char other[1024];
    unsigned int length = 0;
    size_t r;
    struct Payload message;

    flat_case("text outputs: set-up");
    /* A session recorded directly, for the reader and player rows. */
    CHECK(record_by_hand("text-file", 2, index_file, sizeof index_file));
    text_options = vmx_create_recording_options();
    /* The options hold "text-live" when the recorder starts and are set back to "text-options"
       right after. The recorder's type directory still names text-live, so the recorder kept the
       id it was started with. */
    set_session_id(text_options, "text-options", 12);
    text_recorder = vmx_create_data_recorder();
    set_session_id(text_options, "text-live", 9);
    CHECK_INT(0, vmx_start_recording(text_recorder, SLEEP_TYPE, ".", 1, text_options));
    set_session_id(text_options, "text-options", 12);
    text_reader = data_reader_create();
    CHECK_INT(0, data_reader_open(text_reader, index_file, (int)strlen(index_file), -1));
    text_player = data_player_create(index_file, (int)strlen(index_file), -1);
    CHECK(text_player != NULL);

    for (r = 0; r < sizeof rows / sizeof rows[0]; ++r)
        check_text_output(&rows[r]);

    flat_case("text outputs: what the paths are");
    /* One byte less than the buffer leaves room for the terminator written at other[length]. */
    CHECK_INT(0, player_meta_filename(other, &length, sizeof other - 1));
    other[length] = '\0';
    /* The player reports exactly the index file it was created from. */
    CHECK_TEXT(index_file, other);
    CHECK_INT(0, recorder_type_directory(other, &length, sizeof other - 1));
    other[length] = '\0';
    CHECK(strstr(other, "text-live") != NULL);

    flat_case("text outputs: a type without a base name");
    length = 7;
    /* Type 0x3 has no base name: the call returns 1, and length goes from 7 to 0. */
    CHECK_INT(1, vmx_get_basename_for_data_type(text_recorder, 0x3, other, &length, sizeof other));
    CHECK_INT(0, length);
    flat_case("text outputs: a recorder without a connection records what it is given");
    sleep_message(&message, 1);
    /* Unlike the connection's recorder in round_trip, this one takes the sleep message (0) and
       refuses type 0x8, which it is not recording (1). */
    CHECK_INT(0, vmx_process(text_recorder, SLEEP_TYPE, message.bytes, (unsigned int)message.size));
    CHECK_INT(1, vmx_process(text_recorder, 0x8, message.bytes, (unsigned int)message.size));

    data_player_destroy(text_player);
    data_reader_destroy(text_reader);
    vmx_destroy_data_recorder(text_recorder);
    vmx_destroy_recording_options(text_options);
}

/* ---- recorders and their connection ------------------------------------------ */

/* Two recorders of one connection record in sessions of their own; the end
 * of one leaves the other recording. */
static void several_recorders(void)
{
    struct Fixture f;
    char first_index[1024];
    char second_index[1024];
    DataRecorderHandle first;
    DataRecorderHandle second;
    RecordingOptionsHandle options = vmx_create_recording_options();

    flat_case("several recorders: record");
    CHECK(fixture_open(&f));
    refuse_session_queries(&f);
    first = vmx_get_data_recorder(f.handle);
    /* Each call gives a new recorder on the same connection. */
    second = vmx_get_data_recorder(f.handle);
    CHECK(first != NULL && second != NULL && first != second);
    /* One options object serves both starts, and each recorder keeps the id it was started with. */
    set_session_id(options, "first", 5);
    CHECK_INT(0, vmx_start_recording(first, SLEEP_TYPE, ".", 1, options));
    set_session_id(options, "second", 6);
    CHECK_INT(0, vmx_start_recording(second, SLEEP_TYPE, ".", 1, options));
    vmx_destroy_recording_options(options);
    CHECK(index_file_of(first, "first", first_index, sizeof first_index));
    CHECK(index_file_of(second, "second", second_index, sizeof second_index));

    /* Messages 1 and 2 reach both recorders. After the first is destroyed, 3 and 4 reach only the
       second, which check_session then expects as messages 1 to 4. */
    send_sleep_messages(&f, 1, 2);
    vmx_destroy_data_recorder(first);
    send_sleep_messages(&f, 3, 2);
    vmx_destroy_data_recorder(second);
    fixture_close(&f);

    flat_case("several recorders: the first one's session");
    check_session(first_index, 1, 2, NULL, 0);
    flat_case("several recorders: the second one's session");
    check_session(second_index, 1, 4, NULL, 0);
}

/* The connection destroyed under a recording recorder: the recorder keeps
 * what it recorded, refuses to start again, and takes the connection's last
 * threads and descriptors with it when it goes. */
static void recorder_outlives_connection(void)
{
    struct Fixture f;
    char index_file[1024];
    char directory[1024];
    unsigned int length = 0;
    int threads;
    int descriptors;
    DataRecorderHandle recorder;
    RecordingOptionsHandle options = vmx_create_recording_options();

    flat_case("recorder outlives its connection");
    /* The fixture is built by hand so that threads and descriptors are counted after the simulator
       starts but before the connection exists. */
    f.sim = sim_start();
    refuse_session_queries(&f);
    threads = count_threads();
    descriptors = count_descriptors();
    f.handle = connect_to(f.sim, 0);
    f.z3 = vmx_get_z3(f.handle);
    recorder = vmx_get_data_recorder(f.handle);
    set_session_id(options, "orphan", 6);
    CHECK_INT(0, vmx_start_recording(recorder, SLEEP_TYPE, ".", 1, options));
    send_sleep_messages(&f, 1, 2);
    CHECK(index_file_of(recorder, "orphan", index_file, sizeof index_file));

    /* The interface is destroyed first, then the connection; the simulator must then see the
       disconnect. */
    vmx_destroy_Z3_interface(f.z3);
    vmx_destroy_linkwell(f.handle);
    CHECK(sim_wait_disconnected(f.sim, 2000));
    /* The recorder still answers queries after its connection is gone. */
    CHECK_INT(
        0, vmx_get_recording_dir_for_data_type(recorder, SLEEP_TYPE, directory, &length, sizeof directory));
    CHECK(length > 0);
    /* A new start, here of type 0x8, is refused once the connection is gone. */
    CHECK_INT(1, vmx_start_recording(recorder, 0x8, ".", 1, options));
    vmx_set_basename_for_data_type(recorder, SLEEP_TYPE, "late", 4);
    vmx_stop_recording(recorder, SLEEP_TYPE);
    vmx_destroy_data_recorder(recorder);
    vmx_destroy_recording_options(options);
    /* The counts return to their values from before connecting, so destroying the recorder
       released what the connection had left behind. */
    CHECK_INT(threads, count_threads());
    CHECK_INT(descriptors, count_descriptors());
    /* The simulator stops only after the counts are taken, since its own threads and descriptors
       are part of the baseline. */
    sim_stop(f.sim);

    /* The session recorded before the connection went is still complete. */
    check_session(index_file, 1, 2, NULL, 0);
}

void group_recording(void)
{
    /* Every session is recorded into ".", which is the temporary directory entered here. */
    CHECK(enter_temporary_directory());
    round_trip();
    last_records_damaged_rows();
    text_outputs();
    several_recorders();
    recorder_outlives_connection();
    leave_temporary_directory();
}
