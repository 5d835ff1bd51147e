#include "platform/Tables.h"

#include <sqlite3.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QUrl>
#include <atomic>
#include <cstring>

namespace {

constexpr char kUnknownError[] = "未知的数据库错误";
constexpr char kNoDriver[] = "Qt 的 SQLite 驱动未安装";
constexpr char kNoHeldLayer[] = "SQLite 不能经文件夹的描述符打开文件";
constexpr char kHeldLayer[] = "trackora-held";

std::atomic<int> g_connections{0};

QString Quoted(const char* identifier) { return "\"" + QString::fromUtf8(identifier) + "\""; }

QString ErrorText(const QSqlError& error) {
    const QString text = error.text().trimmed();
    return text.isEmpty() ? QString::fromUtf8(kUnknownError) : text;
}

// SQLite's own layer turns a name into a full path by following every link in it, /proc/self/fd/N
// included, and would then open the folder's path again by name. This one keeps an absolute name as it
// is given, so the kernel resolves /proc/self/fd/N to the held folder itself.
int KeepName(sqlite3_vfs*, const char* name, int size, char* out) {
    if (name == nullptr || name[0] != '/') return SQLITE_CANTOPEN;
    const size_t length = std::strlen(name);
    if (length >= static_cast<size_t>(size)) return SQLITE_CANTOPEN;
    std::memcpy(out, name, length + 1);
    return SQLITE_OK;
}

// Registers, once, SQLite's unix layer with KeepName() under kHeldLayer; false when it cannot be.
bool HeldLayerReady() {
    static const bool ready = [] {
        const sqlite3_vfs* unixLayer = sqlite3_vfs_find("unix");
        if (unixLayer == nullptr) return false;
        static sqlite3_vfs held = *unixLayer;
        held.zName = kHeldLayer;
        held.xFullPathname = KeepName;
        held.pNext = nullptr;
        return sqlite3_vfs_register(&held, 0) == SQLITE_OK;
    }();
    return ready;
}

// The database name that opens `file` through the descriptor of `folder`.
QString HeldName(const DataFolder& folder, const char* file) {
    const QString path = QStringLiteral("/proc/self/fd/%1/%2").arg(folder.Fd()).arg(QString::fromUtf8(file));
    return "file:" + QString::fromLatin1(QUrl::toPercentEncoding(path, "/")) + "?vfs=" + kHeldLayer;
}

}  // namespace

TTable::TTable(const TableDecl& decl)
    : decl_(decl), connection_(QStringLiteral("table-%1-%2").arg(decl.name).arg(++g_connections)) {}

TTable::~TTable() {
    if (!db_.isValid()) return;
    db_.close();
    db_ = QSqlDatabase();  // the last handle must go before the connection is removed
    QSqlDatabase::removeDatabase(connection_);
}

QString TTable::FilePath() const {
    return QString::fromStdString(ProgramFolder().Path()) + "DB/" + QString::fromUtf8(decl_.file);
}

QString TTable::SelectStatement() const {
    QStringList columns;
    for (const char* field : decl_.fields) columns << Quoted(field);
    // rowid is the order of appending, as a table without a key keeps its rows.
    return "SELECT " + columns.join(", ") + " FROM " + Quoted(decl_.name) + " ORDER BY rowid";
}

QString TTable::Open() {
    if (db_.isValid() && db_.isOpen()) return {};
    // The tables live in a folder of this user's alone, so no one else can put a link where SQLite
    // creates its files.
    folder_ = ProgramFolder().Sub("DB", true);
    if (!folder_.Valid()) return QString::fromStdString(folder_.Error());
    if (!db_.isValid()) db_ = QSqlDatabase::addDatabase("QSQLITE", connection_);
    if (!db_.isValid()) return QString::fromUtf8(kNoDriver);
    if (!HeldLayerReady()) return QString::fromUtf8(kNoHeldLayer);
    db_.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
    db_.setDatabaseName(HeldName(folder_, decl_.file));
    if (!db_.open()) return ErrorText(db_.lastError());
    QStringList columns;
    for (const char* field : decl_.fields) columns << Quoted(field) + " TEXT";
    QSqlQuery create(db_);
    if (!create.exec("CREATE TABLE IF NOT EXISTS " + Quoted(decl_.name) + " (" + columns.join(", ") + ")")) {
        const QString error = ErrorText(create.lastError());
        db_.close();
        return error;
    }
    return {};
}

QString TTable::Append(const TableRow& values) {
    if (QString error = Open(); !error.isEmpty()) return error;
    QStringList columns;
    QStringList marks;
    for (const char* field : decl_.fields) {
        columns << Quoted(field);
        marks << "?";
    }
    QSqlQuery insert(db_);
    if (!insert.prepare("INSERT INTO " + Quoted(decl_.name) + " (" + columns.join(", ") + ") VALUES (" +
                        marks.join(", ") + ")"))
        return ErrorText(insert.lastError());
    for (size_t i = 0; i < decl_.fields.size(); ++i)
        insert.addBindValue(QString::fromStdString(i < values.size() ? values[i] : std::string()));
    if (!insert.exec()) return ErrorText(insert.lastError());
    return {};
}

QString TTable::Clear() {
    if (QString error = Open(); !error.isEmpty()) return error;
    QSqlQuery clear(db_);
    if (!clear.exec(QString::fromUtf8(decl_.clearStatement))) return ErrorText(clear.lastError());
    return {};
}

QString TTable::Snapshot(std::vector<TableRow>& rows) {
    rows.clear();
    if (QString error = Open(); !error.isEmpty()) return error;
    QSqlQuery select(db_);
    select.setForwardOnly(true);
    if (!select.exec(SelectStatement())) return ErrorText(select.lastError());
    const int count = static_cast<int>(decl_.fields.size());
    while (select.next()) {
        TableRow row;
        row.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) row.push_back(select.value(i).toString().toStdString());
        rows.push_back(std::move(row));
    }
    if (select.lastError().isValid()) return ErrorText(select.lastError());
    return {};
}

QString TTable::Reload(QSqlQueryModel& model) {
    if (QString error = Open(); !error.isEmpty()) {
        model.clear();
        return error;
    }
    model.setQuery(SelectStatement(), db_);
    if (model.lastError().isValid()) return ErrorText(model.lastError());
    while (model.canFetchMore()) model.fetchMore();
    return {};
}
