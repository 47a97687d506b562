// The store's client library, loaded when the panel first speaks to a plant
// store. A panel on its file base alone never loads libpq nor what libpq
// brings with it (Kerberos, LDAP, TLS): their loading and relocation would
// be a good part of every panel's start-up, and their pages of its memory.
// The functions the store calls are defined here with the library's own
// signatures and forward to it, loaded on the first call; without the
// library each answers as libpq does for a connection it could not make, and
// its error message says why.
#include <libpq-fe.h>

#include <dlfcn.h>

#include <string>

namespace {

struct Loaded {
    Loaded()
    {
        handle = dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* e = dlerror();
            why = std::string("libpq.so.5 cannot be loaded: ") + (e ? e : "unknown reason") + "\n";
        }
    }
    void* handle = nullptr;
    std::string why;
};

Loaded& libpq()
{
    static Loaded l;
    return l;
}

template <class F> F symbol(const char* name)
{
    Loaded& l = libpq();
    return l.handle ? reinterpret_cast<F>(dlsym(l.handle, name)) : nullptr;
}

// What an answer without the library says: why it is not there.
char* missing()
{
    return const_cast<char*>(libpq().why.c_str());
}

char* empty()
{
    static char nothing[] = "";
    return nothing;
}

} // namespace

// The function of the library named like the one it stands in, resolved once.
#define DRAVON38_FORWARD(name) static const auto forward = symbol<decltype(&::name)>(#name)

extern "C" {

PGconn* PQconnectStartParams(const char* const* keywords, const char* const* values, int expand_dbname)
{
    DRAVON38_FORWARD(PQconnectStartParams);
    return forward ? forward(keywords, values, expand_dbname) : nullptr;
}

PostgresPollingStatusType PQconnectPoll(PGconn* conn)
{
    DRAVON38_FORWARD(PQconnectPoll);
    return forward ? forward(conn) : PGRES_POLLING_FAILED;
}

ConnStatusType PQstatus(const PGconn* conn)
{
    DRAVON38_FORWARD(PQstatus);
    return forward ? forward(conn) : CONNECTION_BAD;
}

char* PQerrorMessage(const PGconn* conn)
{
    DRAVON38_FORWARD(PQerrorMessage);
    return forward ? forward(conn) : missing();
}

int PQsocket(const PGconn* conn)
{
    DRAVON38_FORWARD(PQsocket);
    return forward ? forward(conn) : -1;
}

void PQfinish(PGconn* conn)
{
    DRAVON38_FORWARD(PQfinish);
    if (forward)
        forward(conn);
}

int PQconsumeInput(PGconn* conn)
{
    DRAVON38_FORWARD(PQconsumeInput);
    return forward ? forward(conn) : 0;
}

char* PQgetvalue(const PGresult* res, int tup_num, int field_num)
{
    DRAVON38_FORWARD(PQgetvalue);
    return forward ? forward(res, tup_num, field_num) : empty();
}

void PQfreemem(void* ptr)
{
    DRAVON38_FORWARD(PQfreemem);
    if (forward)
        forward(ptr);
}

char* PQfname(const PGresult* res, int field_num)
{
    DRAVON38_FORWARD(PQfname);
    return forward ? forward(res, field_num) : nullptr;
}

void PQclear(PGresult* res)
{
    DRAVON38_FORWARD(PQclear);
    if (forward)
        forward(res);
}

unsigned char* PQunescapeBytea(const unsigned char* strtext, size_t* retbuflen)
{
    DRAVON38_FORWARD(PQunescapeBytea);
    return forward ? forward(strtext, retbuflen) : nullptr;
}

int PQsetnonblocking(PGconn* conn, int arg)
{
    DRAVON38_FORWARD(PQsetnonblocking);
    return forward ? forward(conn, arg) : -1;
}

PQnoticeProcessor PQsetNoticeProcessor(PGconn* conn, PQnoticeProcessor proc, void* arg)
{
    DRAVON38_FORWARD(PQsetNoticeProcessor);
    return forward ? forward(conn, proc, arg) : nullptr;
}

int PQsendQueryParams(PGconn* conn, const char* command, int nParams, const Oid* paramTypes,
                      const char* const* paramValues, const int* paramLengths, const int* paramFormats,
                      int resultFormat)
{
    DRAVON38_FORWARD(PQsendQueryParams);
    return forward ? forward(conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat)
                   : 0;
}

int PQsendQuery(PGconn* conn, const char* query)
{
    DRAVON38_FORWARD(PQsendQuery);
    return forward ? forward(conn, query) : 0;
}

ExecStatusType PQresultStatus(const PGresult* res)
{
    DRAVON38_FORWARD(PQresultStatus);
    return forward ? forward(res) : PGRES_FATAL_ERROR;
}

char* PQresultErrorMessage(const PGresult* res)
{
    DRAVON38_FORWARD(PQresultErrorMessage);
    return forward ? forward(res) : missing();
}

char* PQresultErrorField(const PGresult* res, int fieldcode)
{
    DRAVON38_FORWARD(PQresultErrorField);
    return forward ? forward(res, fieldcode) : nullptr;
}

int PQntuples(const PGresult* res)
{
    DRAVON38_FORWARD(PQntuples);
    return forward ? forward(res) : 0;
}

PGnotify* PQnotifies(PGconn* conn)
{
    DRAVON38_FORWARD(PQnotifies);
    return forward ? forward(conn) : nullptr;
}

int PQnfields(const PGresult* res)
{
    DRAVON38_FORWARD(PQnfields);
    return forward ? forward(res) : 0;
}

int PQisBusy(PGconn* conn)
{
    DRAVON38_FORWARD(PQisBusy);
    return forward ? forward(conn) : 0;
}

int PQgetlength(const PGresult* res, int tup_num, int field_num)
{
    DRAVON38_FORWARD(PQgetlength);
    return forward ? forward(res, tup_num, field_num) : 0;
}

int PQgetisnull(const PGresult* res, int tup_num, int field_num)
{
    DRAVON38_FORWARD(PQgetisnull);
    return forward ? forward(res, tup_num, field_num) : 1;
}

PGresult* PQgetResult(PGconn* conn)
{
    DRAVON38_FORWARD(PQgetResult);
    return forward ? forward(conn) : nullptr;
}

Oid PQftype(const PGresult* res, int field_num)
{
    DRAVON38_FORWARD(PQftype);
    return forward ? forward(res, field_num) : 0;
}

int PQflush(PGconn* conn)
{
    DRAVON38_FORWARD(PQflush);
    return forward ? forward(conn) : -1;
}

char* PQcmdTuples(PGresult* res)
{
    DRAVON38_FORWARD(PQcmdTuples);
    return forward ? forward(res) : empty();
}

} // extern "C"
