#include "platform/EspeakVoice.h"

#include "platform/LibraryFunction.h"

#include <QByteArray>
#include <QHash>
#include <QLibrary>
#include <QTimer>
#include <atomic>
#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>
#include <pcaudiolib/audio.h>

namespace {

// eSpeak NG and its audio layer, loaded when the engine is first started
// rather than linked: with them come the sound server's client libraries
// and their codecs, which a run that never reads aloud has no use for. The
// headers still give the types; these are the few functions called.
struct EspeakApi {
    decltype(&espeak_ng_InitializePath) initializePath = nullptr;
    decltype(&espeak_ng_Initialize) initialize = nullptr;
    decltype(&espeak_ng_ClearErrorContext) clearErrorContext = nullptr;
    decltype(&espeak_ng_InitializeOutput) initializeOutput = nullptr;
    decltype(&espeak_ng_GetSampleRate) getSampleRate = nullptr;
    decltype(&espeak_ng_Cancel) cancel = nullptr;
    decltype(&espeak_SetSynthCallback) setSynthCallback = nullptr;
    decltype(&espeak_SetParameter) setParameter = nullptr;
    decltype(&espeak_ListVoices) listVoices = nullptr;
    decltype(&espeak_SetVoiceByName) setVoiceByName = nullptr;
    decltype(&espeak_Synth) synth = nullptr;
};

struct AudioApi {
    decltype(&create_audio_device_object) create = nullptr;
    decltype(&audio_object_open) open = nullptr;
    decltype(&audio_object_close) close = nullptr;
    decltype(&audio_object_destroy) destroy = nullptr;
};

// eSpeak NG ($QUILLORY_ESPEAK_LIBRARY, or the system's), loaded once, with
// what the voice uses; null when it cannot be. The library stays loaded for
// the rest of the run (a QLibrary going leaves it loaded): its engine and
// thread live in it.
const EspeakApi* espeak() {
    static EspeakApi api;
    static const bool loaded = [] {
        const QString configured = qEnvironmentVariable("QUILLORY_ESPEAK_LIBRARY");
        QLibrary lib(configured.isEmpty() ? QStringLiteral(QUILLORY_ESPEAK_NG_LIBRARY)
                                          : configured);
        return lib.load() && resolveFunction(lib, "espeak_ng_InitializePath", api.initializePath) &&
               resolveFunction(lib, "espeak_ng_Initialize", api.initialize) &&
               resolveFunction(lib, "espeak_ng_ClearErrorContext", api.clearErrorContext) &&
               resolveFunction(lib, "espeak_ng_InitializeOutput", api.initializeOutput) &&
               resolveFunction(lib, "espeak_ng_GetSampleRate", api.getSampleRate) &&
               resolveFunction(lib, "espeak_ng_Cancel", api.cancel) &&
               resolveFunction(lib, "espeak_SetSynthCallback", api.setSynthCallback) &&
               resolveFunction(lib, "espeak_SetParameter", api.setParameter) &&
               resolveFunction(lib, "espeak_ListVoices", api.listVoices) &&
               resolveFunction(lib, "espeak_SetVoiceByName", api.setVoiceByName) &&
               resolveFunction(lib, "espeak_Synth", api.synth);
    }();
    return loaded ? &api : nullptr;
}

// The audio layer eSpeak NG plays through, loaded once; null when it cannot
// be.
const AudioApi* audioLayer() {
    static AudioApi api;
    static const bool loaded = [] {
        QLibrary lib(QStringLiteral(QUILLORY_PCAUDIO_LIBRARY));
        return lib.load() && resolveFunction(lib, "create_audio_device_object", api.create) &&
               resolveFunction(lib, "audio_object_open", api.open) &&
               resolveFunction(lib, "audio_object_close", api.close) &&
               resolveFunction(lib, "audio_object_destroy", api.destroy);
    }();
    return loaded ? &api : nullptr;
}

// What the process knows of eSpeak NG's one engine. The library keeps its
// engine in globals of its own; this mirrors that, and is written on the
// user-interface thread only, except `samples`, which the engine's thread
// counts.
struct EngineState {
    bool started = false;
    // The library was found and had every function the voice calls.
    bool loaded = false;
    bool usable = false;
    bool soundless = false;
    int sampleRate = 22050;
    // Samples synthesised since the last end of an utterance (soundless
    // output only).
    std::atomic<qint64> samples{0};
};

EngineState& engineState() {
    static EngineState state;
    return state;
}

// Runs on eSpeak NG's thread.
int synthCallback(short*, int count, espeak_EVENT* events) {
    EngineState& state = engineState();
    if (count > 0)
        state.samples += count;
    for (espeak_EVENT* e = events; e && e->type != espeakEVENT_LIST_TERMINATED; ++e) {
        if (e->type != espeakEVENT_MSG_TERMINATED || !e->user_data)
            continue;
        auto* voice = static_cast<EspeakVoice*>(e->user_data);
        const unsigned id = e->unique_identifier;
        const qint64 samples = state.samples.exchange(0);
        QMetaObject::invokeMethod(
            voice, [voice, id, samples] { voice->utteranceSynthesised(id, samples); },
            Qt::QueuedConnection);
    }
    return 0;
}

// Whether audio can be played: the test eSpeak NG's playback would make,
// without which it waits or reports ends at once, unheard.
bool audioDeviceOpens() {
    // Without its audio layer eSpeak NG could not have been loaded either;
    // should it be missing all the same, the engine's own output is tried.
    const AudioApi* layer = audioLayer();
    if (!layer)
        return true;
    audio_object* audio = layer->create(nullptr, "Quillory", "Reading aloud");
    if (!audio)
        return false;
    const bool opened = layer->open(audio, AUDIO_OBJECT_FORMAT_S16LE, 22050, 1) == 0;
    if (opened)
        layer->close(audio);
    layer->destroy(audio);
    return opened;
}

// Starts the loaded engine: with its own playback when sound can be heard,
// else synthesising to memory.
void initializeEngine(EngineState& state, bool silent) {
    state.soundless = silent || !audioDeviceOpens();
    espeak()->initializePath(nullptr);
    espeak_ng_ERROR_CONTEXT context = nullptr;
    const espeak_ng_STATUS status = espeak()->initialize(&context);
    espeak()->clearErrorContext(&context);
    if (status == ENS_OK) {
        const auto mode = state.soundless ? espeak_ng_OUTPUT_MODE(0) : ENOUTPUT_MODE_SPEAK_AUDIO;
        state.usable = espeak()->initializeOutput(mode, 0, nullptr) == ENS_OK;
        if (!state.usable && !state.soundless) {
            state.soundless = true;
            state.usable =
                espeak()->initializeOutput(espeak_ng_OUTPUT_MODE(0), 0, nullptr) == ENS_OK;
        }
    }
    if (state.usable) {
        state.sampleRate = espeak()->getSampleRate();
        espeak()->setSynthCallback(synthCallback);
    }
}

// The Chinese voices: Mandarin, Cantonese and the other Chinese languages.
const QStringList& chineseLanguages() {
    static const QStringList codes = {
        QStringLiteral("cmn"), QStringLiteral("yue"), QStringLiteral("zh"),  QStringLiteral("hak"),
        QStringLiteral("nan"), QStringLiteral("wuu"), QStringLiteral("gan"), QStringLiteral("hsn")};
    return codes;
}

QString firstLanguage(const espeak_VOICE* v) {
    // A list of (priority byte, zero-terminated code), ended by an empty code.
    return v->languages ? QString::fromUtf8(v->languages + 1) : QString();
}

constexpr auto defaultVoice = "cmn";

} // namespace

EspeakVoice::EspeakVoice(Output output, QObject* parent) : Voice(parent), output_(output) {
    clock_.start();
}

EspeakVoice::~EspeakVoice() {
    // The engine's thread must not post to this object once it is gone.
    if (started_ && engineState().loaded)
        espeak()->cancel();
}

bool EspeakVoice::start() {
    EngineState& state = engineState();
    if (!state.started) {
        state.started = true;
        state.loaded = espeak() != nullptr;
        if (state.loaded)
            initializeEngine(state, output_ == Output::Silent);
    }
    if (!started_) {
        started_ = true;
        if (!state.loaded)
            emit notice(
                QStringLiteral("语音引擎无法启动：没有找到 eSpeak NG 程序库（libespeak-ng），"
                               "请安装 eSpeak NG"));
        else if (!state.usable)
            emit notice(QStringLiteral("语音引擎无法启动：没有找到 eSpeak NG 的语音数据"));
        else if (state.soundless && output_ == Output::Automatic)
            emit notice(QStringLiteral("没有可用的声音设备，朗读无声进行"));
    }
    return state.usable;
}

bool EspeakVoice::available() {
    return start();
}

bool EspeakVoice::soundless() const {
    return engineState().soundless;
}

void EspeakVoice::connectEngine() {
    if (!start())
        return;
    espeak()->setParameter(espeakRATE, engineRate(rate_), 0);
    espeak()->setParameter(espeakVOLUME, volume_, 0);
    if (!voiceApplied_)
        applyVoice();
}

void EspeakVoice::disconnectEngine() {
    if (!started_)
        return;
    droppedUpTo_ = lastId_;
    askedAt_.clear();
    if (engineState().usable)
        espeak()->cancel();
    engineState().samples = 0;
    soundEndsAt_ = 0;
}

void EspeakVoice::setEventInterests(int) {
    // eSpeak NG reports every event to the callback; the end of an
    // utterance is the one used.
}

QList<VoiceToken> EspeakVoice::voices() {
    // The engine reads its voice files again at every listing; the voices
    // installed do not change during a run.
    if (listed_ || !start())
        return voices_;
    listed_ = true;
    QList<VoiceToken> chinese;
    QList<VoiceToken> others;
    for (const espeak_VOICE** v = espeak()->listVoices(nullptr); v && *v; ++v) {
        const QString code = firstLanguage(*v);
        VoiceToken token;
        token.id = QString::fromUtf8((*v)->name);
        token.name = voiceName(code, token.id.trimmed());
        token.description = QStringLiteral("%1 (%2)").arg(token.name, code);
        token.vendor = QStringLiteral("eSpeak NG");
        token.gender = (*v)->gender == 1   ? QStringLiteral("男")
                       : (*v)->gender == 2 ? QStringLiteral("女")
                                           : QString();
        token.language = languageId(code);
        (isChineseLanguage(code) ? chinese : others).append(token);
    }
    voices_ = chinese + others;
    return voices_;
}

void EspeakVoice::setVoice(const VoiceToken& voice) {
    voiceId_ = voice.id;
    voiceApplied_ = false;
    if (started_)
        applyVoice();
}

void EspeakVoice::applyVoice() {
    if (!engineState().usable)
        return;
    const QString id = voiceId_.isEmpty() ? QString::fromLatin1(defaultVoice) : voiceId_;
    voiceApplied_ = true;
    // A voice is loaded again only when it changes: loading one replaces
    // the engine's tables.
    if (id == appliedVoiceId_)
        return;
    // eSpeak NG loads a voice at once, not in turn with the text it is
    // speaking: what is still being spoken is cut off first.
    if (!askedAt_.isEmpty())
        disconnectEngine();
    if (espeak()->setVoiceByName(id.toUtf8().constData()) != EE_OK && voiceId_.isEmpty())
        espeak()->setVoiceByName("en");
    appliedVoiceId_ = id;
}

void EspeakVoice::setRate(int rate) {
    rate_ = qBound(-10, rate, 10);
    if (started_ && engineState().usable)
        espeak()->setParameter(espeakRATE, engineRate(rate_), 0);
}

void EspeakVoice::setVolume(int volume) {
    volume_ = qBound(0, volume, 100);
    if (started_ && engineState().usable)
        espeak()->setParameter(espeakVOLUME, volume_, 0);
}

void EspeakVoice::speak(const QString& text) {
    if (!start())
        return;
    if (!voiceApplied_)
        applyVoice();
    const QByteArray bytes = text.toUtf8();
    unsigned id = 0;
    if (espeak()->synth(bytes.constData(), static_cast<size_t>(bytes.size()) + 1, 0, POS_CHARACTER,
                        0, espeakCHARS_UTF8, &id, this) != EE_OK)
        return;
    lastId_ = id;
    askedAt_.insert(id, clock_.elapsed());
}

void EspeakVoice::utteranceSynthesised(unsigned id, qint64 samples) {
    if (id <= droppedUpTo_)
        return;
    if (!soundless()) {
        finishUtterance(id);
        return;
    }
    // The sound would have begun when it was asked for, or when the one
    // before it ended, whichever is later.
    const qint64 now = clock_.elapsed();
    const qint64 begins = qMax(askedAt_.value(id, now), soundEndsAt_);
    const qint64 duration = samples * 1000 / qMax(1, engineState().sampleRate);
    soundEndsAt_ = begins + duration;
    QTimer::singleShot(qMax<qint64>(0, soundEndsAt_ - now), this,
                       [this, id] { finishUtterance(id); });
}

void EspeakVoice::finishUtterance(unsigned id) {
    askedAt_.remove(id);
    if (id <= droppedUpTo_)
        return;
    emit endStream();
}

int EspeakVoice::engineRate(int rate) {
    rate = qBound(-10, rate, 10);
    if (rate < 0)
        return espeakRATE_NORMAL + (rate * (espeakRATE_NORMAL - espeakRATE_MINIMUM) - 5) / 10;
    return espeakRATE_NORMAL + (rate * (espeakRATE_MAXIMUM - espeakRATE_NORMAL) + 5) / 10;
}

bool EspeakVoice::isChineseLanguage(const QString& code) {
    return chineseLanguages().contains(code.section(QLatin1Char('-'), 0, 0).toLower());
}

QString EspeakVoice::voiceName(const QString& code, const QString& engineName) {
    static const QHash<QString, QString> names = {
        {QStringLiteral("cmn"), QStringLiteral("普通话（拉丁字母按英语读）")},
        {QStringLiteral("cmn-latn-pinyin"), QStringLiteral("普通话（拉丁字母按拼音读）")},
        {QStringLiteral("yue"), QStringLiteral("粤语（拉丁字母按英语读）")},
        {QStringLiteral("yue-latn-jyutping"), QStringLiteral("粤语（拉丁字母按粤拼读）")},
        {QStringLiteral("hak"), QStringLiteral("客家话")},
        {QStringLiteral("en"), QStringLiteral("英语（英国）")},
        {QStringLiteral("en-gb"), QStringLiteral("英语（英国）")},
        {QStringLiteral("en-us"), QStringLiteral("英语（美国）")},
        {QStringLiteral("en-029"), QStringLiteral("英语（加勒比）")},
        {QStringLiteral("en-gb-scotland"), QStringLiteral("英语（苏格兰）")},
        {QStringLiteral("en-gb-x-rp"), QStringLiteral("英语（标准英音）")},
        {QStringLiteral("en-gb-x-gbclan"), QStringLiteral("英语（兰开夏）")},
        {QStringLiteral("en-gb-x-gbcwmd"), QStringLiteral("英语（西米德兰兹）")},
        {QStringLiteral("en-us-nyc"), QStringLiteral("英语（纽约）")},
    };
    return names.value(code.toLower(), engineName);
}

QString EspeakVoice::languageId(const QString& code) {
    if (isChineseLanguage(code))
        return QStringLiteral("804");
    const QString lower = code.toLower();
    static const QHash<QString, QString> regional = {
        {QStringLiteral("en-gb"), QStringLiteral("809")},
        {QStringLiteral("pt-br"), QStringLiteral("416")},
        {QStringLiteral("fr-be"), QStringLiteral("80c")},
        {QStringLiteral("fr-ch"), QStringLiteral("100c")},
        {QStringLiteral("es-419"), QStringLiteral("580a")},
    };
    if (const auto it = regional.constFind(lower); it != regional.constEnd())
        return it.value();
    // Windows language identifiers of the languages' main regions.
    static const QHash<QString, QString> primary = {
        {"af", "436"}, {"am", "45e"}, {"ar", "401"}, {"as", "44d"},  {"az", "42c"}, {"ba", "46d"},
        {"be", "423"}, {"bg", "402"}, {"bn", "445"}, {"bs", "141a"}, {"ca", "403"}, {"cs", "405"},
        {"cy", "452"}, {"da", "406"}, {"de", "407"}, {"el", "408"},  {"en", "409"}, {"es", "c0a"},
        {"et", "425"}, {"eu", "42d"}, {"fa", "429"}, {"fi", "40b"},  {"fr", "40c"}, {"ga", "83c"},
        {"gd", "491"}, {"gu", "447"}, {"he", "40d"}, {"hi", "439"},  {"hr", "41a"}, {"hu", "40e"},
        {"hy", "42b"}, {"id", "421"}, {"is", "40f"}, {"it", "410"},  {"ja", "411"}, {"ka", "437"},
        {"kk", "43f"}, {"kn", "44b"}, {"ko", "412"}, {"ky", "440"},  {"lb", "46e"}, {"lt", "427"},
        {"lv", "426"}, {"mi", "481"}, {"mk", "42f"}, {"ml", "44c"},  {"mr", "44e"}, {"ms", "43e"},
        {"mt", "43a"}, {"nb", "414"}, {"ne", "461"}, {"nl", "413"},  {"or", "448"}, {"pa", "446"},
        {"pl", "415"}, {"pt", "816"}, {"ro", "418"}, {"ru", "419"},  {"sd", "859"}, {"si", "45b"},
        {"sk", "41b"}, {"sl", "424"}, {"sq", "41c"}, {"sr", "81a"},  {"sv", "41d"}, {"sw", "441"},
        {"ta", "449"}, {"te", "44a"}, {"th", "41e"}, {"tk", "442"},  {"tn", "432"}, {"tr", "41f"},
        {"tt", "444"}, {"ug", "480"}, {"uk", "422"}, {"ur", "420"},  {"uz", "443"}, {"vi", "42a"},
    };
    return primary.value(lower.section(QLatin1Char('-'), 0, 0), code);
}
