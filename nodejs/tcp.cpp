/*
 * Bridges the TCP script class to one _KQN_TcpClient. Each method gets the Tcp wrapper from the
 * call, checks and converts the script arguments, runs one request on the connection, and turns
 * the outcome into a boolean through requestResult. Requests may block, so results pass through
 * afterRequest or a direct scriptCanRun check before the environment is used again; after a
 * request the connection's new size is reported to the engine. Job ids, settings and user records
 * are converted to native values before the request starts, so an argument refused with an error
 * leaves the connection untouched. The jobs, clients and users properties make new view objects
 * over the connection's lists, with the TCP object as owner.
 */
#include "tcp.h"

#include "clientList.h"
#include "jobList.h"
#include "kqUint64.h"
#include "scriptValues.h"
#include "settingsOnly.h"
#include "user.h"

#include <algorithm>
#include <vector>

namespace kqjs {
namespace {

// Shared by the methods that need only the connection and not the wrapper.
_KQN_TcpClient& connectionOf(const Napi::CallbackInfo& info) { return receiver<Tcp>(info).connection; }

// After a request, which blocked: false when the environment went away meanwhile (a worker
// terminated), which is then left alone; else the memory held, which the request may have
// changed, is reported anew.
bool afterRequest(napi_env env, Tcp& self) {
    // On false the caller returns null, which scripts see as undefined, and nothing more touches
    // the environment.
    if (!scriptCanRun(env)) return false;
    self.reportMemory();
    return true;
}

// A request's outcome as scripts see it.
napi_value requestResult(napi_env env, Tcp& self, bool succeeded) {
    if (!afterRequest(env, self)) return nullptr;
    return Napi::Boolean::New(env, succeeded);
}

// ---- Connection set-up, errors and statistics

napi_value errorMessage(const Napi::CallbackInfo& info) {
    const QString text = connectionOf(info).errorMessage();
    // With no error recorded, the method returns undefined rather than an empty string.
    if (text.isEmpty()) return nullptr;
    return scriptText(info.Env(), text);
}

// A list of some 28,000 full job records passes 2^31 bytes: the estimate goes out whole,
// never wrapped to a negative number.
napi_value getMemUsage(const Napi::CallbackInfo& info) {
    // A double holds every byte count below 2^53 exactly, so the estimate comes out exact even
    // when it passes 2^31.
    return Napi::Number::New(info.Env(), double(connectionOf(info).getMemUsage()));
}

napi_value setServer(const Napi::CallbackInfo& info) {
    _KQN_TcpClient& connection = connectionOf(info);
    if (!info[0].IsString() || !isInt32(info[1]))
        throw Napi::Error::New(info.Env(), "setServer expects String, Int32 (IP address, port)");
    // Looking the name up may block like a request.
    const bool resolved = connection.setServer(qtTextOf(info[0]), info[1].As<Napi::Number>().Int32Value());
    // Only scriptCanRun is checked here, not afterRequest, so setting the server reports no new
    // memory size.
    if (!scriptCanRun(info.Env())) return nullptr;
    return Napi::Boolean::New(info.Env(), resolved);
}

napi_value setLogin(const Napi::CallbackInfo& info) {
    _KQN_TcpClient& connection = connectionOf(info);
    if (!info[0].IsString() || !info[1].IsString())
        throw Napi::Error::New(info.Env(), "setLogin expects String, String (user, password)");
    // User and password become fixed-size byte texts of 100 and 50 units before they are stored.
    connection.setLogin(byteTextOf<100>(info[0]), byteTextOf<50>(info[1]));
    return nullptr;
}

napi_value getKQServer(const Napi::CallbackInfo& info) {
    return scriptText(info.Env(), connectionOf(info).getKQServer());
}

napi_value connectionStats(const Napi::CallbackInfo& info) {
    return scriptText(info.Env(), connectionOf(info).connectionStats());
}

napi_value connectionStatsJSON(const Napi::CallbackInfo& info) {
    return scriptText(info.Env(), connectionOf(info).connectionStatsJSON());
}

// ---- Global information

napi_value getGlobalInfo(const Napi::CallbackInfo& info) {
    Napi::Env env = info.Env();
    Tcp& self = receiver<Tcp>(info);
    // A failed request leaves the record as it was; the object shows it either way.
    self.connection.infoGetGlobalInfo();
    if (!afterRequest(env, self)) return nullptr;
    // Read only after afterRequest has confirmed that the environment still exists.
    const _GlobalInfo& global = self.connection.globalInfo();

    Napi::Object wakeOnLan = Napi::Object::New(env);
    wakeOnLan.Set("WOlAble", Napi::Number::New(env, global.WOlAble));
    wakeOnLan.Set("totalClientNeed", Napi::Number::New(env, global.totalClientNeed));
    // Times reach scripts as short text, not as Date objects.
    wakeOnLan.Set("LastWOLExecute", scriptText(env, global.LastWOLExecute.asStringShort()));

    Napi::Object segments = Napi::Object::New(env);
    segments.Set("RenderSegmentsDone", Napi::Number::New(env, global.RenderSegmentsDone));
    // The segment time is narrowed to int32_t, so scripts see it as a signed 32-bit number.
    segments.Set("RenderSegmentsTime", Napi::Number::New(env, int32_t(global.RenderSegmentsTime)));

    Napi::Object result = Napi::Object::New(env);
    result.Set("time", scriptText(env, global.time.asStringShort()));
    result.Set("infoWOL", wakeOnLan);
    result.Set("infoClientSegment", segments);
    return result;
}

// ---- Jobs

// jobSetFilter(user, [project, renderApp, contains, filter]): the texts a call of each
// argument count must pass, by count; more than five arguments act like one.
constexpr const char* filterRefusals[] = {
    "jobSetFilter expects String (user, [project, renderApp, contains, filter])",
    nullptr,
    "jobSetFilter expects String, String (user, project)",
    "jobSetFilter expects String, String, String (user, project, renderApp)",
    "jobSetFilter expects String, String, String, String (user, project, renderApp, contains)",
    "jobSetFilter expects String, String, String, String (user, project, renderApp, contains, filter)",
};

napi_value jobSetFilter(const Napi::CallbackInfo& info) {
    Napi::Env env = info.Env();
    Tcp& self = receiver<Tcp>(info);
    if (!info[0].IsString()) throw Napi::Error::New(env, filterRefusals[0]);
    // A worked case: with three arguments the loop reads the project and the render application,
    // contains stays an empty QString and filter stays 255. With six arguments count becomes 1,
    // only the user is read, and every other text stays empty. filterRefusals[1] is null but is
    // never used: with a count of 1 the loop does not run and the fifth-argument branch is
    // skipped.
    const size_t count = info.Length() <= 5 ? info.Length() : 1;
    QString texts[3];  // project, render application, contains
    // The bound stops at 4, so the fifth argument, a number, is never read as text.
    for (size_t i = 1; i < std::min<size_t>(count, 4); ++i) {
        if (!info[i].IsString()) throw Napi::Error::New(env, filterRefusals[count]);
        texts[i - 1] = qtTextOf(info[i]);
    }
    uint8_t filter = 255;
    if (count == 5) {
        if (!isInt32(info[4])) throw Napi::Error::New(env, filterRefusals[count]);
        // The Int32 is cut to its low byte: 300 becomes 44.
        filter = uint8_t(info[4].As<Napi::Number>().Int32Value());
    }
    self.connection.jobSetFilter(qtTextOf(info[0]), texts[0], texts[1], texts[2], filter);
    self.reportMemory();
    return nullptr;
}

// The job asked for by jobGetInfoBasic and jobGetInfoSend; 0 without an argument.
quint64 optionalJobId(const Napi::CallbackInfo& info) {
    // With arguments, only the first is read, and it must be a kqUint64.
    if (info.Length() == 0) return 0;
    return KqUint64::argumentValue(info.Env(), info[0], "getJobBasic expects Object (jobId)");
}

napi_value jobGetInfoBasic(const Napi::CallbackInfo& info) {
    Tcp& self = receiver<Tcp>(info);
    return requestResult(info.Env(), self, self.connection.jobGetInfoBasic(optionalJobId(info)));
}

napi_value jobGetInfoSend(const Napi::CallbackInfo& info) {
    Tcp& self = receiver<Tcp>(info);
    return requestResult(info.Env(), self, self.connection.jobGetInfoSend(optionalJobId(info)));
}

napi_value lastUpdateJobs_ServerTime(const Napi::CallbackInfo& info) {
    return dateOf(info.Env(), connectionOf(info).jobList().serverTimeCopy());
}

napi_value lastUpdateJobs_OurTime(const Napi::CallbackInfo& info) {
    return dateOf(info.Env(), connectionOf(info).jobList().localTime());
}

napi_value jobSendCommand(const Napi::CallbackInfo& info) {
    Napi::Env env = info.Env();
    Tcp& self = receiver<Tcp>(info);
    if (!info[0].IsArray() || !isInt32(info[1]) || !isInt32(info[2]))
        throw Napi::Error::New(env, "jobSendCommand expects Array, Int32, Int32 (clientArray, command ID, param)");
    std::vector<quint64> jobIDs;
    // The ids are converted before anything is sent: a refused array means no request.
    if (!KqUint64::arrayToList(env, info[0].As<Napi::Array>(), jobIDs))
        throw Napi::TypeError::New(env, "array contains object different from kqUint64");
    // Only the low byte of the converted command id is kept (257 gives 1); the parameter is
    // widened to 64 bits.
    const auto command = uint8_t(toUint32(info[1].As<Napi::Number>().DoubleValue()));
    const quint64 parameter = toUint32(info[2].As<Napi::Number>().DoubleValue());
    return requestResult(env, self, self.connection.jobSendCommand(jobIDs, command, parameter));
}

// jobModify(jobIds, settings, changeFlags): the settings that changeFlags marks take the
// values of settings, on the server and then in the local job list.
napi_value jobModify(const Napi::CallbackInfo& info) {
    Napi::Env env = info.Env();
    Tcp& self = receiver<Tcp>(info);
    if (!info[0].IsArray() || !info[1].IsObject() || !info[2].IsObject())
        throw Napi::Error::New(env, "jobModify expects Array, Object, Object (job id, SettingsOnly(settings), "
                                    "SettingsOnly(changeFlags))");
    // The IsObject check gives the general message; the tag check then refuses objects of any
    // other class.
    if (!SettingsOnly::IsInstance(env, info[1]) || !SettingsOnly::IsInstance(env, info[2]))
        throw Napi::TypeError::New(env, "jobModify expects a SettingsOnly (settings), and a SettingsOnly (changeFlags) "
                                        "as 2nd and 3d arguments");
    std::vector<quint64> jobIDs;
    if (!KqUint64::arrayToList(env, info[0].As<Napi::Array>(), jobIDs))
        throw Napi::TypeError::New(env, "array contains object different from kqUint64");
    const kqJ::_JobSettings* settings = SettingsOnly::settingsOf(env, info[1]);
    const kqJ::_JobSettings* changeFlags = SettingsOnly::settingsOf(env, info[2]);
    // A SettingsOnly built without memory passes the tag check but has no record, so it is refused
    // here, before the request.
    if (!settings || !changeFlags) throw Napi::Error::New(env, SettingsOnly::noRecordText);
    return requestResult(env, self, self.connection.jobModify(jobIDs, *settings, *changeFlags));
}

// ---- Users

napi_value userGet(const Napi::CallbackInfo& info) {
    Tcp& self = receiver<Tcp>(info);
    if (info.Length() >= 1 && !info[0].IsString())
        throw Napi::TypeError::New(info.Env(), "userGet expects a string username as parameter");
    // With no argument an empty QString goes to the request.
    const QString name = info.Length() >= 1 ? qtTextOf(info[0]) : QString();
    return requestResult(info.Env(), self, self.connection.userGet(name));
}

// The user record a UserSettings argument shows: its own, or the list entry it views.
_UserSettings& userArgument(const Napi::CallbackInfo& info, const char* refusal) {
    Napi::Env env = info.Env();
    if (info.Length() < 1 || !info[0].IsObject()) throw Napi::TypeError::New(env, refusal);
    // Found by UserSettings' tag. current then gives the record the object shows, whether it owns
    // it or views a list entry.
    Wrapped* settings = findWrapped(env, info[0], UserSettings::tag);
    if (!settings) throw Napi::TypeError::New(env, "argument is not a UserSettings!");
    return *reinterpret_cast<_UserSettings*>(static_cast<UserSettings*>(settings)->current<UserSettings>(env));
}

napi_value userNew(const Napi::CallbackInfo& info) {
    Tcp& self = receiver<Tcp>(info);
    _UserSettings& user = userArgument(info, "userNew expects a UserSettings!");
    return requestResult(info.Env(), self, self.connection.userNew(user));
}

napi_value userModify(const Napi::CallbackInfo& info) {
    Tcp& self = receiver<Tcp>(info);
    _UserSettings& user = userArgument(info, "userModify expects a UserSettings!");
    return requestResult(info.Env(), self, self.connection.userModify(user));
}

// ---- Clients

napi_value clientSendCommand(const Napi::CallbackInfo& info) {
    Napi::Env env = info.Env();
    Tcp& self = receiver<Tcp>(info);
    const char* refusal = "clientSendCommand expects Array, Int32 (clientArray, command ID, [param])";
    // The parameter is optional, so only the array and the command are checked here.
    if (!info[0].IsArray() || !isInt32(info[1])) throw Napi::Error::New(env, refusal);
    // Positions are numbers: anything else would silently address the client at 0.
    const Napi::Array array = info[0].As<Napi::Array>();
    std::vector<int> positions;
    for (uint32_t i = 0; i < array.Length(); ++i) {
        const Napi::Value element = array.Get(i);
        if (!element.IsNumber()) throw Napi::Error::New(env, refusal);
        // Every element must be a number; it is converted with toInt32 before it is stored.
        positions.push_back(toInt32(element.As<Napi::Number>().DoubleValue()));
    }
    const auto command = uint8_t(info[1].As<Napi::Number>().Int32Value());
    // The parameter is used only with exactly three arguments and a string third one; a fourth
    // argument or a non-string drops it to an empty QString.
    const QString parameter = info.Length() == 3 && info[2].IsString() ? qtTextOf(info[2]) : QString();
    // The connection returns a number; anything other than 0 counts as success.
    return requestResult(env, self, self.connection.clientSendCommand(positions, command, parameter) != 0);
}

napi_value clientGetList(const Napi::CallbackInfo& info) {
    Tcp& self = receiver<Tcp>(info);
    return requestResult(info.Env(), self, self.connection.clientGetList());
}

// ---- Views on the connection's lists

napi_value jobs(const Napi::CallbackInfo& info) {
    // Every read of the property makes a new view object over the connection's job list.
    return newViewOf<JobList>(info.Env(), connectionOf(info).jobList(), info.This().As<Napi::Object>());
}

napi_value clients(const Napi::CallbackInfo& info) {
    return newViewOf<ClientList>(info.Env(), connectionOf(info).clientList(), info.This().As<Napi::Object>());
}

napi_value users(const Napi::CallbackInfo& info) {
    return newViewOf<User>(info.Env(), connectionOf(info).userList(), info.This().As<Napi::Object>());
}

napi_value construct(const Napi::CallbackInfo& info) {
    Napi::Env env = info.Env();
    // Called without new, the class builds itself through newInstance with the first argument and
    // returns the new object.
    if (!info.IsConstructCall()) return newInstance<Tcp>(env, {info[0]}).first;
    // A sender name that is not a string leaves a default-constructed 50-unit text.
    const auto senderName = info[0].IsString() ? byteTextOf<50>(info[0]) : _kqString8_allSize<50>();
    const Napi::Object self = info.This().As<Napi::Object>();
    wrapInstance(env, Tcp::classId, self, new Tcp(env, self, senderName));
    return info.This();
}

}  // namespace

// The order of initialization matters: kept must be set before connection binds to *kept.first,
// which the order of the member declarations ensures.
Tcp::Tcp(Napi::Env env, Napi::Object self, const _kqString8_allSize<50>& senderName)
    : env(env), kept(keepUntilCollected(env, self, std::make_unique<_KQN_TcpClient>(senderName))),
      connection(*kept.first) {
    // The engine learns the new connection's size at once, not only after its first request.
    reportMemory();
}

// kept.second is the handle keepUntilCollected returned; each report replaces the size told to the
// engine.
void Tcp::reportMemory() { reportKeptBytes(env, kept.second, int64_t(connection.getMemUsage())); }

void Tcp::Init(Napi::Env env) {
    // The three list views are getter-only properties, with no setter.
    defineClass(env, {
        classId, "TCP", callback<construct>, &tag,
        {{"errorMessage", callback<errorMessage>},
         {"getGlobalInfo", callback<getGlobalInfo>},
         {"getMemUsage", callback<getMemUsage>},
         {"setServer", callback<setServer>},
         {"setLogin", callback<setLogin>},
         {"getKQServer", callback<getKQServer>},
         {"jobSetFilter", callback<jobSetFilter>},
         {"jobGetInfoBasic", callback<jobGetInfoBasic>},
         {"jobGetInfoSend", callback<jobGetInfoSend>},
         {"jobSendCommand", callback<jobSendCommand>},
         {"jobModify", callback<jobModify>},
         {"userGet", callback<userGet>},
         {"userNew", callback<userNew>},
         {"userModify", callback<userModify>},
         {"clientSendCommand", callback<clientSendCommand>},
         {"connectionStats", callback<connectionStats>},
         {"connectionStatsJSON", callback<connectionStatsJSON>},
         {"lastUpdateJobs_ServerTime", callback<lastUpdateJobs_ServerTime>},
         {"lastUpdateJobs_OurTime", callback<lastUpdateJobs_OurTime>},
         {"clientGetList", callback<clientGetList>}},
        {{"jobs", callback<jobs>, nullptr},
         {"clients", callback<clients>, nullptr},
         {"users", callback<users>, nullptr}},
    });
}

}  // namespace kqjs
