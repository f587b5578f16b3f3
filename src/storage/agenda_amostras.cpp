/*
 * Keeps the schedule of samples in one SQLite table: entering and editing them, cancelling and
 * reactivating, linking each to its test, merging the cloud's samples and listing with filter,
 * search and totals. Operations on the table open their own connection and run the table upkeep
 * first; those that change rows then check and write inside one immediate transaction. Hand-typed
 * entries and cloud samples pass through the same normalisation, which stores dates as ISO text.
 * The display status is never stored: it is worked out on reading from the stored status, the
 * planned date and the module clock's day.
 */
#include "storage/agenda_amostras.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "base/data_hora.h"
#include "base/familia_tipo.h"
#include "base/numeros.h"
#include "platform/plataforma.h"
#include "rules/tipo_amostra_cloud.h"
#include "storage/banco.h"
#include "storage/sqlite.h"

namespace korva::agenda_amostras {

namespace {

// Does nothing on a table that already exists, whatever its columns, which is why later columns
// must also be listed in COLUNAS_NOVAS.
constexpr const char* CRIAR_TABELA = R"(CREATE TABLE IF NOT EXISTS amostras_programadas (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    tipo_amostra TEXT NOT NULL,
    numero_amostra TEXT NOT NULL,
    cliente TEXT,
    obra TEXT,
    lote_traco TEXT,
    numero_nf TEXT,
    data_moldagem TEXT NOT NULL,
    data_prevista TEXT NOT NULL,
    resistencia_especificada REAL,
    observacoes TEXT,
    status TEXT NOT NULL DEFAULT 'PENDENTE',
    ensaio_id INTEGER,
    criado_em TEXT NOT NULL,
    atualizado_em TEXT NOT NULL,
    realizado_em TEXT,
    cancelado_em TEXT,
    cloud_sample_id TEXT,
    origem TEXT NOT NULL DEFAULT 'LOCAL',
    cloud_atualizado_em TEXT,
    public_url TEXT
))";

// Columns that tables made by earlier versions may lack, in the order they are added.
struct ColunaNova {
  const char* nome;
  // Type with its constraints. SQLite adds a NOT NULL column to an existing table only when it has
  // a non-null default, as origem does.
  const char* tipo;
};
constexpr ColunaNova COLUNAS_NOVAS[] = {
    {"cloud_sample_id", "TEXT"},     {"origem", "TEXT NOT NULL DEFAULT 'LOCAL'"},
    {"cloud_atualizado_em", "TEXT"}, {"public_url", "TEXT"},
    {"numero_nf", "TEXT"},
};

// The name is given twice, here and inside the statement. They must agree: garantir_tabela looks
// for this one in the catalogue, and a mismatch would send every operation through the writing
// path.
struct Indice {
  const char* nome;
  const char* criar;
};
// The cloud index is unique but partial, so any number of local samples may have no cloud id while
// two rows can never share one.
constexpr Indice INDICES[] = {
    {"idx_amostras_programadas_data",
     "CREATE INDEX IF NOT EXISTS idx_amostras_programadas_data "
     "ON amostras_programadas (data_prevista, status)"},
    {"idx_amostras_programadas_numero",
     "CREATE INDEX IF NOT EXISTS idx_amostras_programadas_numero "
     "ON amostras_programadas (numero_amostra)"},
    {"idx_amostras_programadas_cloud",
     "CREATE UNIQUE INDEX IF NOT EXISTS idx_amostras_programadas_cloud "
     "ON amostras_programadas (cloud_sample_id) WHERE cloud_sample_id IS NOT NULL"},
};

// The columns of an item, in the order the reading below expects them.
constexpr const char* SELECIONAR =
    "SELECT id, tipo_amostra, numero_amostra, cliente, obra, lote_traco, numero_nf, "
    "data_moldagem, data_prevista, resistencia_especificada, observacoes, status, ensaio_id, "
    "criado_em, atualizado_em, realizado_em, cancelado_em, cloud_sample_id, origem, "
    "cloud_atualizado_em, public_url FROM amostras_programadas";
// Zero-based positions in the SELECT above; a column added or moved there must be added or moved
// here. C_URL has to stay last, because it sizes the cache in Textos.
enum Coluna : int {
  C_ID,
  C_TIPO,
  C_NUMERO,
  C_CLIENTE,
  C_OBRA,
  C_LOTE,
  C_NF,
  C_MOLDAGEM,
  C_PREVISTA,
  C_RESISTENCIA,
  C_OBSERVACOES,
  C_STATUS,
  C_ENSAIO,
  C_CRIADO,
  C_ATUALIZADO,
  C_REALIZADO,
  C_CANCELADO,
  C_CLOUD_ID,
  C_ORIGEM,
  C_CLOUD_ATUALIZADO,
  C_URL,
};

const QString NAO_ENCONTRADA = QStringLiteral("Amostra programada não encontrada.");

// ---- clock ---------------------------------------------------------------------------------

RelogioSubstituivel& relogio_modulo() {
  // Created on first use and shared by definir_relogio and agora, so a replaced clock governs both
  // the day rows are judged by and the timestamps written.
  static RelogioSubstituivel r;
  return r;
}

// ---- connection and table upkeep -----------------------------------------------------------

sql::Conexao conectar() {
  const QString pasta = QFileInfo(banco::caminho_banco()).absolutePath();
  // SQLite creates a missing database file but not a missing folder, so the folder has to exist
  // before connecting.
  if (!QFileInfo::exists(pasta)) QDir().mkpath(pasta);
  return banco::conectar(ESPERA_BLOQUEIO_MS);
}

// Runs before every operation, so the usual case (nothing missing) is one read of the catalogue.
void garantir_tabela(sql::Conexao& c) {
  // The inner block ends the life of the catalogue query before the transaction below starts, so
  // no reading statement is still open while the schema changes.
  bool falta = false;
  {
    sql::Comando sel = c.preparar(
        "SELECT 'c', name FROM pragma_table_info('amostras_programadas') "
        "UNION ALL SELECT 'i', name FROM sqlite_master "
        "WHERE type = 'index' AND tbl_name = 'amostras_programadas'");
    std::vector<QString> colunas, indices;
    while (sel.passo())
      (sel.texto(0) == QLatin1String("c") ? colunas : indices).push_back(sel.texto(1));
    auto tem = [](const std::vector<QString>& lista, const char* nome) {
      for (const QString& n : lista)
        if (n == QLatin1String(nome)) return true;
      return false;
    };
    // No columns at all means there is no table yet.
    falta = colunas.empty();
    for (const ColunaNova& col : COLUNAS_NOVAS) falta = falta || !tem(colunas, col.nome);
    for (const Indice& idx : INDICES) falta = falta || !tem(indices, idx.nome);
  }
  if (!falta) return;
  // Another connection may have done the upkeep between the check and this lock; the table and
  // index statements then do nothing.
  sql::Transacao t(c, sql::Transacao::Tipo::Imediata);
  c.executar(CRIAR_TABELA);
  // Called for columns already present too, even right after the table was created with all of
  // them, so it relies on adicionar_coluna accepting an existing column.
  for (const ColunaNova& col : COLUNAS_NOVAS)
    c.adicionar_coluna(QStringLiteral("amostras_programadas"), QString::fromLatin1(col.nome),
                       col.tipo);
  // Indices come last: one of them is on cloud_sample_id, which an older table gains only in the
  // loop above.
  for (const Indice& idx : INDICES) c.executar(idx.criar);
  t.confirmar();
}

// ---- texts and dates -----------------------------------------------------------------------

// Trimmed, and empty rather than null, so an absent field is stored as "".
QString limpo(const QString& s) {
  QString t = s.trimmed();
  if (t.isNull()) t = QString(QLatin1String(""));
  return t;
}

// The first `n` characters, never splitting a surrogate pair.
QString cortar(const QString& s, int n) {
  qsizetype i = 0;
  // A surrogate pair counts as one character but takes two units. With n = 2, a text made of one
  // pair and two letters advances 2, then 1, and is cut after 3 units.
  for (int contados = 0; i < s.size() && contados < n; ++contados)
    i += (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) ? 2 : 1;
  return i == s.size() ? s : s.left(i);
}

// Zero padding gives the fixed ten-character form that ler_iso demands: 5 March 2024 becomes
// "2024-03-05". In this form, equal days are equal texts, which duplicada relies on.
QString data_iso(const QDate& d) {
  return QStringLiteral("%1-%2-%3")
      .arg(d.year(), 4, 10, QLatin1Char('0'))
      .arg(d.month(), 2, 10, QLatin1Char('0'))
      .arg(d.day(), 2, 10, QLatin1Char('0'));
}

bool digito(char ch) { return ch >= '0' && ch <= '9'; }

// A stored "aaaa-mm-dd", read by hand (the listing reads two per row); invalid for anything else.
QDate ler_iso(std::optional<std::string_view> texto) {
  if (!texto || texto->size() != 10) return {};
  const std::string_view s = *texto;
  if (s[4] != '-' || s[7] != '-') return {};
  for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!digito(s[i])) return {};
  // Reads `tam` digits from position i; for "2024-03-05", n(5, 2) goes 0, then 0 * 10 + 3 = 3. The
  // digit check above must come first, since the subtraction takes any byte.
  auto n = [&s](int i, int tam) {
    int v = 0;
    for (int k = i; k < i + tam; ++k) v = v * 10 + (s[k] - '0');
    return v;
  };
  return QDate(n(0, 4), n(5, 2), n(8, 2));  // invalid when not in the calendar
}

// "aaaa-mm-dd" (already checked) as "dd/mm/aaaa".
QString data_br(std::string_view s) {
  // Leaving the buffer unfilled is fine only because the loop writes all ten positions.
  QString r(10, Qt::Uninitialized);
  QChar* p = r.data();
  // For each output position, the input position to copy, or -1 for a slash. "2024-03-05" takes 8
  // and 9 first, giving "05", and ends as "05/03/2024".
  const int ordem[] = {8, 9, -1, 5, 6, -1, 0, 1, 2, 3};
  for (int i = 0; i < 10; ++i)
    p[i] = ordem[i] < 0 ? QLatin1Char('/') : QLatin1Char(s[std::size_t(ordem[i])]);
  return r;
}

// The values index the tables in nome_exibicao and texto_exibicao, so the order of all three must
// change together.
enum class Exibicao { Pendente, Hoje, Atrasado, Realizado, Cancelado };

const char* nome_exibicao(Exibicao e) {
  static const char* const nomes[] = {STATUS_PENDENTE, "HOJE", "ATRASADO", STATUS_REALIZADO,
                                      STATUS_CANCELADO};
  return nomes[int(e)];
}

const QString& texto_exibicao(Exibicao e) {
  // Built once; each row's item then shares one of these strings instead of allocating its own.
  static const QString textos[] = {QString::fromLatin1(nome_exibicao(Exibicao::Pendente)),
                                   QString::fromLatin1(nome_exibicao(Exibicao::Hoje)),
                                   QString::fromLatin1(nome_exibicao(Exibicao::Atrasado)),
                                   QString::fromLatin1(nome_exibicao(Exibicao::Realizado)),
                                   QString::fromLatin1(nome_exibicao(Exibicao::Cancelado))};
  return textos[int(e)];
}

// Upper-cased first, so the case in which a status was stored does not matter here or in
// cancelado.
bool realizado(const QString& status) {
  return status.toUpper() == QLatin1String(STATUS_REALIZADO);
}
bool cancelado(const QString& status) {
  return status.toUpper() == QLatin1String(STATUS_CANCELADO);
}

// A finished or cancelled sample keeps that state whatever its date; any other stored text is
// judged by the date. With today at 10 March, a pending sample planned for the 9th is late, for
// the 10th is today's and for the 11th is pending. An invalid date counts as pending.
Exibicao exibicao(const QString& status, const QDate& prevista, const QDate& hoje) {
  if (realizado(status)) return Exibicao::Realizado;
  if (cancelado(status)) return Exibicao::Cancelado;
  if (!prevista.isValid()) return Exibicao::Pendente;
  if (prevista < hoje) return Exibicao::Atrasado;
  if (prevista == hoje) return Exibicao::Hoje;
  return Exibicao::Pendente;
}

// ---- reading rows --------------------------------------------------------------------------

// Decodes the text columns of a statement's rows. Consecutive rows often repeat a column's value
// (a batch of specimens typed one after another shares type, client, works, batch, dates): the
// string made for the previous row is shared instead of being decoded and allocated again.
class Textos {
 public:
  // Keeps only a reference, so the statement must outlive this object.
  explicit Textos(const sql::Comando& sel) : sel_(sel) {}

  QString operator()(int coluna) {
    // One slot per column, so `coluna` must lie between C_ID and C_URL.
    Anterior& a = anteriores_[std::size_t(coluna)];
    const std::optional<std::string_view> bruto = sel_.texto_utf8(coluna);
    // A NULL column gives a null string and leaves the slot alone, so the next row can still match
    // the value before it.
    if (!bruto) return {};
    // The null test tells an unused slot from one that remembers an empty text: both have empty
    // bytes, but the remembered text is empty and not null. Without it, an empty value in the
    // first row would come back as null.
    if (!a.texto.isNull() && *bruto == a.bytes) return a.texto;
    // The bytes are copied because the view belongs to the statement and does not outlast its next
    // step.
    a.bytes.assign(bruto->data(), bruto->size());
    a.texto = bruto->empty() ? QString(QLatin1String(""))
                             : QString::fromUtf8(bruto->data(), qsizetype(bruto->size()));
    return a.texto;
  }

  const sql::Comando& comando() const { return sel_; }

 private:
  struct Anterior {
    std::string bytes;
    QString texto;
  };
  const sql::Comando& sel_;
  std::array<Anterior, C_URL + 1> anteriores_;
};

// What every row needs before the filter: the stored status, both dates checked, the display.
struct Cabeca {
  long long id = 0;
  QString status;
  // Both views point into the statement's current row: they must be used before it steps again.
  std::string_view moldagem;
  std::string_view prevista;
  QDate data_moldagem;
  QDate data_prevista;
  Exibicao exibicao = Exibicao::Pendente;
};

// Throws for NULL, for text not in the stored form and for days not in the calendar, naming the
// row. `bruto` is set only on success, so data_br and contem can index its ten bytes without
// checking. In a listing, one such row stops the whole reading, even if the filter would have
// dropped it.
QDate data_gravada(const sql::Comando& sel, int coluna, long long id, std::string_view& bruto) {
  const auto texto = sel.texto_utf8(coluna);
  const QDate d = ler_iso(texto);
  if (!d.isValid()) {
    const QString lido = texto ? QString::fromUtf8(texto->data(), qsizetype(texto->size()))
                               : QStringLiteral("(vazia)");
    throw AgendaErro(QStringLiteral("A amostra programada %1 tem uma data gravada inválida: %2. "
                                    "O formato esperado é AAAA-MM-DD.")
                         .arg(id)
                         .arg(lido));
  }
  bruto = *texto;
  return d;
}

Cabeca ler_cabeca(Textos& textos, const QDate& hoje) {
  const sql::Comando& sel = textos.comando();
  Cabeca c;
  c.id = sel.inteiro(C_ID);
  c.status = textos(C_STATUS);
  c.data_moldagem = data_gravada(sel, C_MOLDAGEM, c.id, c.moldagem);
  c.data_prevista = data_gravada(sel, C_PREVISTA, c.id, c.prevista);
  c.exibicao = exibicao(c.status, c.data_prevista, hoje);
  return c;
}

// The fields a search looks at (and the display status); the listing completes only the items
// that pass.
void montar_identificacao(Textos& texto, Cabeca&& c, ItemAgenda& i) {
  // Must run while the statement is still on the row the header came from, since the other fields
  // and both date views are read from it.
  i.id = c.id;
  i.tipo_amostra = texto(C_TIPO);
  i.numero_amostra = texto(C_NUMERO);
  i.cliente = texto(C_CLIENTE);
  i.obra = texto(C_OBRA);
  i.lote_traco = texto(C_LOTE);
  i.numero_nf = texto(C_NF);
  i.data_moldagem = data_br(c.moldagem);
  i.data_prevista = data_br(c.prevista);
  // Moved out of the header, which must not be asked for its status afterwards.
  i.status = std::move(c.status);
  i.status_exibicao = texto_exibicao(c.exibicao);
  // Whole days between the two dates: moulded on 1 March and planned for 29 March gives 28.
  i.idade_programada = c.data_moldagem.daysTo(c.data_prevista);
}

// Second half of montar_identificacao, to be called on the same row. A NULL resistance or test id
// stays absent instead of turning into zero.
void completar_item(Textos& texto, ItemAgenda& i) {
  const sql::Comando& sel = texto.comando();
  i.resistencia_especificada = sel.real_opt(C_RESISTENCIA);
  i.observacoes = texto(C_OBSERVACOES);
  i.ensaio_id = sel.inteiro_opt(C_ENSAIO);
  i.criado_em = texto(C_CRIADO);
  i.atualizado_em = texto(C_ATUALIZADO);
  i.realizado_em = texto(C_REALIZADO);
  i.cancelado_em = texto(C_CANCELADO);
  i.cloud_sample_id = texto(C_CLOUD_ID);
  i.origem = texto(C_ORIGEM);
  i.cloud_atualizado_em = texto(C_CLOUD_ATUALIZADO);
  i.public_url = texto(C_URL);
}

// `sql_consulta` must start with SELECIONAR, because the columns are read by position, and take a
// single parameter, ?1. Only the first row is read; no row gives nullopt.
std::optional<ItemAgenda> buscar_um(const char* sql_consulta, long long valor) {
  sql::Conexao c = conectar();
  garantir_tabela(c);
  sql::Comando sel = c.preparar(sql_consulta);
  sel.vincular(1, valor);
  if (!sel.passo()) return std::nullopt;
  const QDate hoje = agora().date();
  Textos textos(sel);
  ItemAgenda i;
  montar_identificacao(textos, ler_cabeca(textos, hoje), i);
  completar_item(textos, i);
  return i;
}

// ---- listing -------------------------------------------------------------------------------

enum class Filtro { Todos, Pendentes, Hoje, Atrasados, Realizados, Cancelados };

Filtro ler_filtro(const QString& texto) {
  const QString f = texto.trimmed().toCaseFolded();
  if (f == QLatin1String("pendentes")) return Filtro::Pendentes;
  if (f == QLatin1String("hoje")) return Filtro::Hoje;
  if (f == QLatin1String("atrasados")) return Filtro::Atrasados;
  if (f == QLatin1String("realizados")) return Filtro::Realizados;
  if (f == QLatin1String("cancelados")) return Filtro::Cancelados;
  return Filtro::Todos;  // "Todos", empty or any other text
}

// The pending filter takes in today's samples but not late ones, the same grouping as in contar,
// so a total agrees with the length of the unsearched list it stands for.
bool passa(Filtro f, Exibicao e) {
  switch (f) {
    case Filtro::Todos:
      return true;
    case Filtro::Pendentes:
      return e == Exibicao::Pendente || e == Exibicao::Hoje;
    case Filtro::Hoje:
      return e == Exibicao::Hoje;
    case Filtro::Atrasados:
      return e == Exibicao::Atrasado;
    case Filtro::Realizados:
      return e == Exibicao::Realizado;
    case Filtro::Cancelados:
      return e == Exibicao::Cancelado;
  }
  return true;
}

// Today's samples count twice, as pending and as today's, so total equals pendentes + atrasados +
// realizados + cancelados without hoje. One future, one of today and one late sample give total 3,
// pendentes 2, hoje 1, atrasados 1.
void contar(ResumoAgenda& r, Exibicao e) {
  ++r.total;
  switch (e) {
    case Exibicao::Pendente:
      ++r.pendentes;
      break;
    case Exibicao::Hoje:
      ++r.pendentes;
      ++r.hoje;
      break;
    case Exibicao::Atrasado:
      ++r.atrasados;
      break;
    case Exibicao::Realizado:
      ++r.realizados;
      break;
    case Exibicao::Cancelado:
      ++r.cancelados;
      break;
  }
}

// The text a search looks in: id, number, type, client, works, batch, invoice, both dates as
// dd/mm/aaaa and the display status, joined by single blanks. Put together from the row's bytes
// and decoded once, so a row that does not match costs one string.
bool contem(const sql::Comando& sel, const Cabeca& c, const QString& busca, std::string& bytes) {
  // The caller passes the same buffer for each row; clearing it keeps its memory for the next one.
  bytes.clear();
  bytes += std::to_string(c.id);
  for (int coluna : {C_NUMERO, C_TIPO, C_CLIENTE, C_OBRA, C_LOTE, C_NF}) {
    bytes += ' ';
    // A NULL column adds nothing but its blank.
    if (const auto t = sel.texto_utf8(coluna)) bytes += *t;
  }
  for (std::string_view iso : {c.moldagem, c.prevista}) {
    // Same reordering as data_br, done on bytes. The array has no terminating zero, hence the
    // explicit length when it is appended.
    const char br[] = {iso[8], iso[9], '/', iso[5], iso[6], '/', iso[0], iso[1], iso[2], iso[3]};
    bytes += ' ';
    bytes.append(br, sizeof br);
  }
  bytes += ' ';
  bytes += nome_exibicao(c.exibicao);
  return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()))
      .contains(busca, Qt::CaseInsensitive);
}

// Schedule order: stored "PENDENTE" first, then "REALIZADO", then any other state; then the
// planned date and the id. Sorted here rather than by SQLite, whose sorter would copy every
// whole row of the table on each reload.
struct Chave {
  // Since ids are unique, no two keys compare equal, and std::sort, which does not keep the order
  // of equals, still gives one definite result.
  int grupo;
  qint64 dia;
  long long id;
  // Where the item sits in the list as read; it takes no part in the comparison.
  std::size_t indice;
  bool operator<(const Chave& o) const {
    return std::tie(grupo, dia, id) < std::tie(o.grupo, o.dia, o.id);
  }
};

int grupo_ordem(const QString& status) {
  // Compared exactly as stored, with no case folding, unlike realizado.
  if (status == QLatin1String(STATUS_PENDENTE)) return 0;
  if (status == QLatin1String(STATUS_REALIZADO)) return 1;
  return 2;
}

// One pass over the whole table serves both totals and list. Each row is counted before the filter
// and the search, so the totals describe the entire table whatever the caller asked for; without
// `com_itens`, counting is all that happens.
ListaAgenda consultar(const QString& filtro, const QString& busca, bool com_itens) {
  const Filtro f = ler_filtro(filtro);
  const QString procura = busca.trimmed().toCaseFolded();
  sql::Conexao c = conectar();
  garantir_tabela(c);
  // Read once, so all rows are judged against the same day even if midnight passes during the
  // reading.
  const QDate hoje = agora().date();
  ListaAgenda r;
  std::vector<ItemAgenda> lidos;
  std::vector<Chave> chaves;
  if (com_itens && procura.isEmpty()) {
    // Without a search most rows become items: room for all of them at once, so the list is
    // never moved while it grows.
    sql::Comando n = c.preparar("SELECT COUNT(*) FROM amostras_programadas");
    // The count only sizes the reservation; if rows appear before the reading below, the vectors
    // simply grow.
    if (n.passo()) {
      lidos.reserve(std::size_t(n.inteiro(0)));
      chaves.reserve(lidos.capacity());
      // Needs the address and size of the reserved block, so it comes after reserve, and before
      // any item is written there.
      plataforma::preferir_paginas_grandes(lidos.data(), lidos.capacity() * sizeof(ItemAgenda));
    }
  }
  sql::Comando sel = c.preparar(SELECIONAR);
  Textos textos(sel);
  std::string bytes;
  while (sel.passo()) {
    Cabeca cab = ler_cabeca(textos, hoje);
    contar(r.resumo, cab.exibicao);
    if (!com_itens || !passa(f, cab.exibicao)) continue;
    // Checked after the filter because it builds a string for every row it sees.
    if (!procura.isEmpty() && !contem(sel, cab, procura, bytes)) continue;
    // The key is made before the item: lidos.size() is then the index the new item is about to
    // get, and the header still has its status, which the move below takes away.
    chaves.push_back(
        {grupo_ordem(cab.status), cab.data_prevista.toJulianDay(), cab.id, lidos.size()});
    ItemAgenda& item = lidos.emplace_back();
    montar_identificacao(textos, std::move(cab), item);
    completar_item(textos, item);
  }
  std::sort(chaves.begin(), chaves.end());
  // Into schedule order in place, cycle by cycle: position k takes the item read at
  // chaves[k].indice, and each item moves once.
  for (std::size_t i = 0; i < chaves.size(); ++i) {
    // Example: A, B, C were read and the sorted keys hold 2, 0, 1. A is set aside, C moves to
    // position 0, B to position 2, and A closes the cycle at position 1, giving C, A, B.
    if (chaves[i].indice == i) continue;
    ItemAgenda guardado = std::move(lidos[i]);
    std::size_t j = i;
    for (;;) {
      const std::size_t de = chaves[j].indice;
      // Marks the position as settled, so the outer loop skips it when it gets there.
      chaves[j].indice = j;
      // The cycle is back at its start, whose item was overwritten first and now lives only in
      // `guardado`.
      if (de == i) {
        lidos[j] = std::move(guardado);
        break;
      }
      lidos[j] = std::move(lidos[de]);
      j = de;
    }
  }
  r.itens = std::move(lidos);
  return r;
}

// ---- saving --------------------------------------------------------------------------------

struct Normalizada {
  QString tipo_amostra;
  QString numero_amostra;
  QString cliente;
  QString obra;
  QString lote_traco;
  QString numero_nf;
  QString data_moldagem;  // aaaa-mm-dd
  QString data_prevista;  // aaaa-mm-dd
  // Absent when the field was left blank, and then stored as NULL; zero is a value of its own.
  std::optional<double> resistencia;
  QString observacoes;
};

// Throws AgendaErro at the first rule broken, so the order of the checks decides which message is
// seen. It never touches the database, which lets salvar_amostra call it before taking the write
// lock.
Normalizada normalizar(const EntradaAmostra& e) {
  Normalizada n;
  n.tipo_amostra = limpo(e.tipo_amostra);
  if (n.tipo_amostra.isEmpty()) throw AgendaErro(QStringLiteral("Selecione o tipo de amostra."));
  n.numero_amostra = limpo(e.numero_amostra);
  if (n.numero_amostra.isEmpty())
    throw AgendaErro(QStringLiteral("Informe o número / identificação da amostra."));
  const QDate moldagem = ler_data(e.data_moldagem);
  const QDate prevista = ler_data(e.data_prevista);
  // Equal dates are accepted and give a planned age of zero.
  if (prevista < moldagem)
    throw AgendaErro(QStringLiteral(
        "A data prevista para o rompimento não pode ser anterior à moldagem / fabricação."));
  // Blank means not given; anything else must read as a number of zero or more.
  if (!e.resistencia_especificada.trimmed().isEmpty()) {
    n.resistencia = ler_numero(e.resistencia_especificada);
    if (!n.resistencia) throw AgendaErro(QStringLiteral("Resistência especificada inválida."));
    if (*n.resistencia < 0)
      throw AgendaErro(QStringLiteral("A resistência especificada não pode ser negativa."));
  }
  n.cliente = limpo(e.cliente);
  n.obra = limpo(e.obra);
  n.lote_traco = limpo(e.lote_traco);
  n.observacoes = limpo(e.observacoes);
  QString nf = limpo(e.numero_nf);
  // The second invoice field counts only when the first is blank.
  if (nf.isEmpty()) nf = limpo(e.invoice_number);
  n.numero_nf = cortar(nf, MAXIMO_NUMERO_NF);
  n.data_moldagem = data_iso(moldagem);
  n.data_prevista = data_iso(prevista);
  return n;
}

// Same identity and group (trimmed, ASCII letters folded, null read as empty) and same dates,
// among the samples not cancelled; the edited one does not count.
bool duplicada(sql::Conexao& c, const Normalizada& n, std::optional<long long> ignorar) {
  // The dates are compared on the bare columns, so the index on data_prevista can narrow the rows
  // before the trimmed comparisons. For a new sample ?8 is NULL and every row counts; when sample
  // 12 is edited, row 12 is left out and does not clash with itself. Values are bound by parameter
  // number, not by where they appear in the text.
  sql::Comando sel = c.preparar(
      "SELECT 1 FROM amostras_programadas "
      "WHERE data_prevista = ?6 AND data_moldagem = ?7 "
      "AND TRIM(IFNULL(tipo_amostra, '')) = ?1 COLLATE NOCASE "
      "AND TRIM(IFNULL(numero_amostra, '')) = ?2 COLLATE NOCASE "
      "AND TRIM(IFNULL(cliente, '')) = ?3 COLLATE NOCASE "
      "AND TRIM(IFNULL(obra, '')) = ?4 COLLATE NOCASE "
      "AND TRIM(IFNULL(lote_traco, '')) = ?5 COLLATE NOCASE "
      "AND UPPER(IFNULL(status, '')) <> 'CANCELADO' "
      "AND (?8 IS NULL OR id <> ?8) LIMIT 1");
  sel.vincular_todos(n.tipo_amostra, n.numero_amostra, n.cliente, n.obra, n.lote_traco,
                     n.data_prevista, n.data_moldagem, ignorar);
  return sel.passo();
}

// The stored status of a row, or none when it does not exist.
std::optional<QString> status_gravado(sql::Conexao& c, long long id) {
  sql::Comando sel = c.preparar("SELECT status FROM amostras_programadas WHERE id = ?1");
  sel.vincular(1, id);
  if (!sel.passo()) return std::nullopt;
  QString s = sel.texto(0);
  // Keeps an absent status apart from an absent row: only the latter gives nullopt.
  if (s.isNull()) s = QString(QLatin1String(""));
  return s;
}

// For callers that need the row to exist: a missing id throws, leaving them before they write or
// confirm anything.
QString status_existente(sql::Conexao& c, long long id) {
  auto s = status_gravado(c, id);
  if (!s) throw AgendaErro(NAO_ENCONTRADA);
  return *s;
}

}  // namespace

void definir_relogio(std::function<QDateTime()> relogio) {
  relogio_modulo().definir(std::move(relogio));
}

QDateTime agora() { return relogio_modulo().agora(); }

// Day and month may have one or two digits, the year must have four: "5/3/2024" is read as 5 March
// 2024, "05/03/24" is refused. "31/02/2024" gets past the digit checks and fails only at the
// calendar check. Blank text has its own message.
QDate ler_data(const QString& texto) {
  const QString t = texto.trimmed();
  if (t.isEmpty()) throw AgendaErro(QStringLiteral("Informe a data."));
  const auto invalida = [&t]() {
    return AgendaErro(QStringLiteral("Data inválida: %1. Use DD/MM/AAAA.").arg(t));
  };
  const QStringList partes = t.split(QLatin1Char('/'));
  if (partes.size() != 3) throw invalida();
  // Shortest and longest length of day, month and year; the upper limits also keep the sums below
  // from overflowing.
  const int minimo[] = {1, 1, 4}, maximo[] = {2, 2, 4};
  int v[3] = {0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    const QString& p = partes[k];
    if (p.size() < minimo[k] || p.size() > maximo[k]) throw invalida();
    for (QChar ch : p) {
      // Only ASCII digits may pass, since the next line subtracts the code of '0'; digits of other
      // scripts would give wrong values.
      if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) throw invalida();
      v[k] = v[k] * 10 + (ch.unicode() - '0');
    }
  }
  const QDate d(v[2], v[1], v[0]);
  if (!d.isValid()) throw invalida();
  return d;
}

QString status_exibicao(const QString& status, const QDate& data_prevista, const QDate& hoje) {
  return texto_exibicao(exibicao(status, data_prevista, hoje));
}

// Gives no window for a sample already done or cancelled, for one outside the cylinder family or
// for an age out of range. The item must carry its dates as the listing fills them, dd/mm/aaaa:
// the stored form would not parse here.
std::optional<tolerancia_idade::Janela> janela_tolerancia(const ItemAgenda& item) {
  if (realizado(item.status) || cancelado(item.status)) return std::nullopt;
  if (familia_do_tipo(item.tipo_amostra, LeituraTipo::tolerante) != FamiliaTipo::Cilindro)
    return std::nullopt;
  // No planned age the table holds comes near this; a larger one would not fit an int.
  if (item.idade_programada < 0 || item.idade_programada > 100000) return std::nullopt;
  // The schedule keeps the moulding day only: the window counts the whole day.
  return tolerancia_idade::janela(
      QDate::fromString(item.data_moldagem, QStringLiteral("dd/MM/yyyy")), std::nullopt,
      int(item.idade_programada));
}

// `agora` here is the caller's moment and hides the module's function of that name. A sample
// without a window gives false.
bool tolerancia_fecha_hoje(const ItemAgenda& item, const QDateTime& agora) {
  const auto j = janela_tolerancia(item);
  return j && tolerancia_idade::fecha_hoje(*j, agora);
}

// Brings the table up to date ahead of any other use; the other operations on it repeat the check
// for themselves.
void criar_tabela() {
  sql::Conexao c = conectar();
  garantir_tabela(c);
}

// Without an id it inserts a sample, with one it edits that sample; either way it returns the
// row's id.
long long salvar_amostra(const EntradaAmostra& entrada, std::optional<long long> amostra_id) {
  sql::Conexao c = conectar();
  garantir_tabela(c);
  const Normalizada n = normalizar(entrada);
  // Duplicate check and write share one write lock; otherwise two processes could both find no
  // duplicate and both insert.
  sql::Transacao t(c, sql::Transacao::Tipo::Imediata);
  if (duplicada(c, n, amostra_id))
    throw AgendaErro(QStringLiteral(
        "Já existe uma amostra programada com a mesma identificação, grupo e datas."));
  const QString agora_iso = iso_local(agora());
  long long id = 0;
  if (!amostra_id) {
    // ?12 is bound once and used twice, so a new row has equal creation and update times.
    c.preparar(
         "INSERT INTO amostras_programadas (tipo_amostra, numero_amostra, cliente, obra, "
         "lote_traco, numero_nf, data_moldagem, data_prevista, resistencia_especificada, "
         "observacoes, status, criado_em, atualizado_em, origem) "
         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?12, 'LOCAL')")
        .vincular_todos(n.tipo_amostra, n.numero_amostra, n.cliente, n.obra, n.lote_traco,
                        n.numero_nf, n.data_moldagem, n.data_prevista, n.resistencia, n.observacoes,
                        STATUS_PENDENTE, agora_iso)
        .executar();
    id = c.ultimo_id();
  } else {
    id = *amostra_id;
    // Only a finished sample is closed to editing. A cancelled one can be edited and stays
    // cancelled, because the UPDATE below does not touch the status.
    if (realizado(status_existente(c, id)))
      throw AgendaErro(
          QStringLiteral("Uma amostra já vinculada a ensaio realizado não pode ser editada."));
    // Origin and cloud id are left alone too, so an edited cloud sample keeps its link, and a
    // later merge that brings it again puts the cloud's values back.
    c.preparar(
         "UPDATE amostras_programadas SET tipo_amostra = ?1, numero_amostra = ?2, cliente = ?3, "
         "obra = ?4, lote_traco = ?5, numero_nf = ?6, data_moldagem = ?7, data_prevista = ?8, "
         "resistencia_especificada = ?9, observacoes = ?10, atualizado_em = ?11 WHERE id = ?12")
        .vincular_todos(n.tipo_amostra, n.numero_amostra, n.cliente, n.obra, n.lote_traco,
                        n.numero_nf, n.data_moldagem, n.data_prevista, n.resistencia, n.observacoes,
                        agora_iso, id)
        .executar();
  }
  t.confirmar();
  return id;
}

// ---- the cloud's samples ------------------------------------------------------------------

namespace {

// A member as text: strings trimmed, numbers as JSON writes them (never the C locale's), other
// kinds empty.
QString texto_json(const Json& obj, const char* chave) {
  // A missing member, an unsuitable kind and a blank string all come out empty, so callers need
  // just one test before trying another key. The number 25.5 becomes "25.5", always with a point.
  if (!obj.is_object()) return {};
  auto it = obj.find(chave);
  if (it == obj.end()) return {};
  if (it->is_string()) return QString::fromStdString(it->get<std::string>()).trimmed();
  if (it->is_number()) return QString::fromStdString(it->dump());
  return {};
}

// The order of the keys is their priority; a key that is present but blank gives way to the next.
QString primeiro(const Json& obj, std::initializer_list<const char*> chaves) {
  for (const char* c : chaves) {
    QString t = texto_json(obj, c);
    if (!t.isEmpty()) return t;
  }
  return {};
}

Json detalhes(const Json& amostra) {
  // Accepts an object, an object written as JSON text, or plain text, which is kept as an
  // observation so it reaches the notes. `amostra` must itself be an object, which the merge
  // checks first.
  auto it = amostra.find("details");
  if (it == amostra.end()) return Json::object();
  if (it->is_object()) return *it;
  if (!it->is_string()) return Json::object();
  const std::string bruto = it->get<std::string>();
  // The false argument makes a failed parse return a discarded value instead of throwing. Text
  // such as "12" parses but is not an object, so it too is kept as an observation.
  Json lido = Json::parse(bruto, nullptr, false);
  if (lido.is_object()) return lido;
  Json d = Json::object();
  d["observacoes"] = bruto;
  return d;
}

struct AmostraCloud {
  QString cloud_id;
  EntradaAmostra entrada;
  QString status;
  QString atualizado;        // the cloud's update time, or now when it sends none
  QString atualizado_cloud;  // as sent (empty when absent)
  QString url;
};

// Any status not listed here, empty included, counts as still pending.
QString status_alvo(const QString& cloud) {
  const QString s = cloud.trimmed().toCaseFolded();
  if (s == QLatin1String("done") || s == QLatin1String("finished") ||
      s == QLatin1String("completed"))
    return QString::fromLatin1(STATUS_REALIZADO);
  if (s == QLatin1String("archived") || s == QLatin1String("canceled") ||
      s == QLatin1String("cancelled"))
    return QString::fromLatin1(STATUS_CANCELADO);
  return QString::fromLatin1(STATUS_PENDENTE);
}

// The row's values compared with what the merge would write (the update time aside).
bool igual_gravada(sql::Conexao& c, long long id, const Normalizada& n, const AmostraCloud& a) {
  // IS matches NULL with NULL, which = does not, so a sample with no resistance can still compare
  // equal. ?13 is the time as the cloud sent it. When it sent none, the row holds the time of the
  // merge that last wrote it, which could never match, so that test is skipped; otherwise such
  // samples would be rewritten at every merge.
  sql::Comando sel = c.preparar(
      "SELECT 1 FROM amostras_programadas WHERE id = ?1 AND tipo_amostra IS ?2 "
      "AND numero_amostra IS ?3 AND cliente IS ?4 AND obra IS ?5 AND lote_traco IS ?6 "
      "AND numero_nf IS ?7 AND data_moldagem IS ?8 AND data_prevista IS ?9 "
      "AND resistencia_especificada IS ?10 AND observacoes IS ?11 AND status IS ?12 "
      "AND origem = 'CLOUD' AND (?13 = '' OR cloud_atualizado_em IS ?13) AND public_url IS ?14");
  sel.vincular_todos(id, n.tipo_amostra, n.numero_amostra, n.cliente, n.obra, n.lote_traco,
                     n.numero_nf, n.data_moldagem, n.data_prevista, n.resistencia, n.observacoes,
                     a.status, a.atualizado_cloud, a.url);
  return sel.passo();
}

}  // namespace

QString data_cloud(const QString& texto) { return banco::data_local_cloud(texto); }

// An unknown type gives an empty text, which the merge takes as a reason to skip the sample.
QString tipo_cloud(const QString& tipo, const QString& subtipo) {
  return tipo_amostra_cloud(tipo, subtipo).value_or(QString());
}

// The counts overlap: a sample with its required fields is received even if normalisation then
// refuses it, and one that is unchanged or already done here is only received. A non-object, a
// sample of unknown type and a new one give ignoradas 2, recebidas 2, novas 1.
ContagemCloud sincronizar_amostras_cloud(const std::vector<Json>& amostras) {
  ContagemCloud r;
  sql::Conexao c = conectar();
  garantir_tabela(c);
  // The whole batch shares one lock and is confirmed once at the end.
  sql::Transacao t(c, sql::Transacao::Tipo::Imediata);
  const QString agora_iso = iso_local(agora());
  // Prepared once for the batch, so it has to be reset before each new id is bound.
  sql::Comando buscar =
      c.preparar("SELECT id, status FROM amostras_programadas WHERE cloud_sample_id = ?1");
  for (const Json& bruta : amostras) {
    if (!bruta.is_object()) {
      ++r.ignoradas;
      continue;
    }
    const Json d = detalhes(bruta);
    AmostraCloud a;
    a.cloud_id = primeiro(bruta, {"id", "sample_id"});
    EntradaAmostra& e = a.entrada;
    e.numero_amostra = primeiro(bruta, {"sample_code", "code"});
    const QString moldagem = primeiro(bruta, {"molded_at", "manufactured_at"});
    const QString prevista = primeiro(bruta, {"rupture_date", "scheduled_at"});
    if (a.cloud_id.isEmpty() || e.numero_amostra.isEmpty() || moldagem.isEmpty() ||
        prevista.isEmpty()) {
      ++r.ignoradas;
      continue;
    }
    ++r.recebidas;
    // If what data_cloud returns is not a date ler_data accepts, normalizar throws below and the
    // sample is counted as ignored.
    e.data_moldagem = data_cloud(moldagem);
    e.data_prevista = data_cloud(prevista);
    QString tipo = texto_json(bruta, "sample_type");
    if (tipo.isEmpty()) tipo = texto_json(bruta, "type");
    e.tipo_amostra = tipo_cloud(tipo, texto_json(bruta, "subtype"));
    e.cliente = primeiro(bruta, {"customer_name", "client_name"});
    e.obra = primeiro(bruta, {"project_name", "work_name"});
    e.lote_traco = primeiro(bruta, {"batch", "batch_code"});
    // The details are consulted only for fields the sample itself leaves blank.
    if (e.lote_traco.isEmpty())
      e.lote_traco = primeiro(d, {"batch", "lote_traco", "lote", "traco"});
    e.numero_nf = primeiro(bruta, {"invoice_number", "numero_nf"});
    if (e.numero_nf.isEmpty()) e.numero_nf = primeiro(d, {"invoice_number", "numero_nf"});
    e.observacoes = texto_json(bruta, "notes");
    if (e.observacoes.isEmpty()) e.observacoes = primeiro(d, {"observacoes", "notes"});
    e.resistencia_especificada = texto_json(bruta, "expected_strength_mpa");
    if (e.resistencia_especificada.isEmpty())
      e.resistencia_especificada = texto_json(bruta, "expected_strength");
    QString status = texto_json(bruta, "status");
    a.status = status_alvo(status.isEmpty() ? QStringLiteral("scheduled") : status);
    a.atualizado_cloud = limpo(primeiro(bruta, {"updated_at", "created_at"}));
    // This value is what gets stored, while atualizado_cloud is what igual_gravada compares.
    a.atualizado = a.atualizado_cloud.isEmpty() ? agora_iso : a.atualizado_cloud;
    a.url = limpo(texto_json(bruta, "public_url"));

    std::optional<Normalizada> n;
    try {
      // Thrown so that an unknown type takes the same path as a failed normalisation: the sample
      // is skipped and the rest of the batch goes on.
      if (e.tipo_amostra.isEmpty()) throw AgendaErro(QStringLiteral("tipo desconhecido"));
      n = normalizar(e);
    } catch (const AgendaErro&) {
      ++r.ignoradas;
      continue;
    }
    buscar.reiniciar();
    buscar.vincular(1, a.cloud_id);
    // Rows are matched by cloud id alone; duplicada is not consulted, so a sample typed by hand
    // with the same identification remains a separate row.
    if (buscar.passo()) {
      const long long id = buscar.inteiro(0);
      if (realizado(buscar.texto(1))) continue;  // done here: the local record is the truth
      // Leaves the row and its update time untouched, and out of the updated count, so repeating
      // the same batch writes nothing.
      if (igual_gravada(c, id, *n, a)) continue;
      c.preparar(
           "UPDATE amostras_programadas SET tipo_amostra = ?1, numero_amostra = ?2, "
           "cliente = ?3, obra = ?4, lote_traco = ?5, numero_nf = ?6, data_moldagem = ?7, "
           "data_prevista = ?8, resistencia_especificada = ?9, observacoes = ?10, status = ?11, "
           "origem = 'CLOUD', cloud_atualizado_em = ?12, public_url = ?13, atualizado_em = ?14 "
           "WHERE id = ?15")
          .vincular_todos(n->tipo_amostra, n->numero_amostra, n->cliente, n->obra, n->lote_traco,
                          n->numero_nf, n->data_moldagem, n->data_prevista, n->resistencia,
                          n->observacoes, a.status, a.atualizado, a.url, agora_iso, id)
          .executar();
      ++r.atualizadas;
    } else {
      // The new row is visible to `buscar` at once, so a later sample in the batch with the same
      // cloud id goes to the update branch instead of breaking the unique index.
      c.preparar(
           "INSERT INTO amostras_programadas (tipo_amostra, numero_amostra, cliente, obra, "
           "lote_traco, numero_nf, data_moldagem, data_prevista, resistencia_especificada, "
           "observacoes, status, criado_em, atualizado_em, cloud_sample_id, origem, "
           "cloud_atualizado_em, public_url) "
           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?12, ?13, 'CLOUD', ?14, "
           "?15)")
          .vincular_todos(n->tipo_amostra, n->numero_amostra, n->cliente, n->obra, n->lote_traco,
                          n->numero_nf, n->data_moldagem, n->data_prevista, n->resistencia,
                          n->observacoes, a.status, agora_iso, a.cloud_id, a.atualizado, a.url)
          .executar();
      ++r.novas;
    }
  }
  t.confirmar();
  return r;
}

std::optional<ItemAgenda> buscar_amostra(long long id) {
  // Static, so the text is joined once and the pointer handed on stays valid.
  static const std::string consulta = std::string(SELECIONAR) + " WHERE id = ?1";
  return buscar_um(consulta.c_str(), id);
}

std::optional<ItemAgenda> buscar_por_ensaio(long long ensaio_id) {
  // If several samples point to the same test, the one with the highest id is returned.
  static const std::string consulta =
      std::string(SELECIONAR) + " WHERE ensaio_id = ?1 ORDER BY id DESC LIMIT 1";
  return buscar_um(consulta.c_str(), ensaio_id);
}

std::vector<ItemAgenda> listar_amostras(const QString& filtro, const QString& busca) {
  return consultar(filtro, busca, true).itens;
}

// An empty filter means all, and without items the pass only counts.
ResumoAgenda resumo() { return consultar({}, {}, false).resumo; }

ListaAgenda listar_com_resumo(const QString& filtro, const QString& busca) {
  return consultar(filtro, busca, true);
}

// The day belongs in the mark because display states depend on it: at midnight a pending sample
// can become today's or late with no write to the database.
MarcaAgenda marca_agenda() { return {banco::versao_banco(), agora().date()}; }

// The check and the write are under one lock, so marcar_realizada on another connection cannot
// slip in between. Cancelling again is allowed and renews the cancellation time.
void cancelar_amostra(long long id) {
  sql::Conexao c = conectar();
  garantir_tabela(c);
  sql::Transacao t(c, sql::Transacao::Tipo::Imediata);
  if (realizado(status_existente(c, id)))
    throw AgendaErro(QStringLiteral("Uma amostra já realizada não pode ser cancelada."));
  const QString agora_iso = iso_local(agora());
  c.preparar(
       "UPDATE amostras_programadas SET status = ?1, cancelado_em = ?2, atualizado_em = ?2 "
       "WHERE id = ?3")
      .vincular_todos(STATUS_CANCELADO, agora_iso, id)
      .executar();
  t.confirmar();
}

// Also accepts a sample that is already pending, which only gets a new update time.
void reativar_amostra(long long id) {
  sql::Conexao c = conectar();
  garantir_tabela(c);
  sql::Transacao t(c, sql::Transacao::Tipo::Imediata);
  if (realizado(status_existente(c, id)))
    throw AgendaErro(QStringLiteral("Uma amostra já realizada não pode ser reativada."));
  c.preparar(
       "UPDATE amostras_programadas SET status = ?1, cancelado_em = NULL, atualizado_em = ?2 "
       "WHERE id = ?3")
      .vincular_todos(STATUS_PENDENTE, iso_local(agora()), id)
      .executar();
  t.confirmar();
}

// Refuses a cancelled or missing sample, but a finished one is accepted and its link replaced by
// the new test. From then on editing, cancelling, reactivating and the cloud merge leave the row
// alone until desvincular_ensaio is called.
void marcar_realizada(long long id, long long ensaio_id) {
  sql::Conexao c = conectar();
  garantir_tabela(c);
  sql::Transacao t(c, sql::Transacao::Tipo::Imediata);
  if (cancelado(status_existente(c, id)))
    throw AgendaErro(QStringLiteral("Amostra cancelada não pode ser vinculada automaticamente."));
  const QString agora_iso = iso_local(agora());
  c.preparar(
       "UPDATE amostras_programadas SET status = ?1, ensaio_id = ?2, realizado_em = ?3, "
       "atualizado_em = ?3 WHERE id = ?4")
      .vincular_todos(STATUS_REALIZADO, ensaio_id, agora_iso, id)
      .executar();
  t.confirmar();
}

// The way back from finished to pending. The row is not looked up first, so an unknown id changes
// nothing and raises no error.
void desvincular_ensaio(long long id) {
  sql::Conexao c = conectar();
  garantir_tabela(c);
  sql::Transacao t(c, sql::Transacao::Tipo::Imediata);
  c.preparar(
       "UPDATE amostras_programadas SET status = ?1, ensaio_id = NULL, realizado_em = NULL, "
       "atualizado_em = ?2 WHERE id = ?3")
      .vincular_todos(STATUS_PENDENTE, iso_local(agora()), id)
      .executar();
  t.confirmar();
}

}  // namespace korva::agenda_amostras
