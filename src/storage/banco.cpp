/*
 * Keeps the strength tests in SQLite: creates or completes the tables, saves a test with its
 * family row and curve points, and reads them back singly, as lists or by group. The field tables
 * in this file pair record members with columns; inserts take both their text and their parameter
 * order from them, and most reads look the columns up by name through them. Calls open a
 * connection of their own on the current path, except gravar_ensaio, which works on its caller's
 * connection and leaves the transaction to it. The path and the connection kept by versao_banco
 * are shared state, each behind its own mutex. criar_banco has to have completed the tables before
 * the saves, since those name the added columns too.
 */
#include "storage/banco.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <variant>

#include "base/caminhos.h"
#include "base/familia_tipo.h"

namespace korva::banco {

namespace {

// Guards caminho_definido() alone. As a function-local static it is built on first use, so the
// path can be asked for while other static objects are still being set up.
std::mutex& mutex_caminho() {
  static std::mutex m;
  return m;
}

// Empty stands for "no path set", in which case caminho_banco falls back to the default one. Touch
// it only with mutex_caminho() held, because the reference gives direct access to the shared
// string.
QString& caminho_definido() {
  static QString c;
  return c;
}

// The columns a newer version added to `ensaios`, in the order they are added.
struct ColunaMigrada {
  const char* nome;
  const char* tipo;
};
// A new file gets these columns too, because CRIAR_ENSAIOS creates only numero_nf among them. That
// one is in both places, so adicionar_coluna has to accept a column already there. A NOT NULL
// column needs its non-null default here: SQLite refuses to add one without it, and the rows
// already stored take that value, 'LOCAL' for `origem`.
constexpr ColunaMigrada COLUNAS_MIGRADAS_ENSAIOS[] = {
    {"capacidade_prensa_tf", "REAL"},
    {"taxa_media_mpa_s", "REAL"},
    {"percentual_tempo_faixa", "REAL"},
    {"taxa_min_referencia", "REAL"},
    {"taxa_max_referencia", "REAL"},
    {"referencia_taxa", "TEXT"},
    {"modo_ensaio", "TEXT"},
    {"cloud_test_id", "TEXT"},
    {"cloud_updated_at", "TEXT"},
    {"origem", "TEXT NOT NULL DEFAULT 'LOCAL'"},
    {"cloud_installation_id", "TEXT"},
    {"numero_nf", "TEXT"},
};

// IF NOT EXISTS leaves an existing table exactly as it is, so a column added only to this text
// would not reach files already in use; it belongs in COLUNAS_MIGRADAS_ENSAIOS as well.
// AUTOINCREMENT keeps the id of a deleted test from being given to a later one.
constexpr const char* CRIAR_ENSAIOS = R"(CREATE TABLE IF NOT EXISTS ensaios (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    tipo_amostra TEXT NOT NULL,
    numero_amostra TEXT NOT NULL,
    cliente TEXT,
    obra TEXT,
    lote_traco TEXT,
    numero_nf TEXT,
    data_moldagem TEXT,
    data_ensaio TEXT,
    idade_dias INTEGER,
    resistencia_especificada REAL,
    operador TEXT,
    observacoes TEXT,
    area_dm2 REAL,
    pressao_max_bar REAL,
    carga_max_tf REAL,
    forca_max_kn REAL,
    resistencia_mpa REAL,
    status TEXT,
    criado_em TEXT
))";

// The test's id is itself the primary key, so a test has at most one row here and a second insert
// for it fails. SQLite follows the cascade only on a connection with foreign keys switched on. The
// column dados_avancados_completos, which CAMPOS_PAVER also writes, is not in this text:
// criar_banco adds it afterwards.
constexpr const char* CRIAR_PAVER = R"(CREATE TABLE IF NOT EXISTS ensaio_paver (
    ensaio_id INTEGER PRIMARY KEY REFERENCES ensaios(id) ON DELETE CASCADE,
    modelo TEXT,
    perfil_classe TEXT,
    codigo_classe TEXT,
    tipo_pavimento TEXT,
    tipo_componente TEXT,
    tipo_solicitacao TEXT,
    comprimento_nominal_mm REAL,
    largura_nominal_mm REAL,
    espessura_nominal_mm REAL,
    indice_forma REAL,
    massa_medida_g REAL,
    massa_referencia_g REAL,
    desvio_massa_percentual REAL,
    comprimento_1_mm REAL,
    comprimento_2_mm REAL,
    comprimento_3_mm REAL,
    largura_1_mm REAL,
    largura_2_mm REAL,
    largura_3_mm REAL,
    espessura_1_mm REAL,
    espessura_2_mm REAL,
    espessura_3_mm REAL,
    comprimento_medio_mm REAL,
    largura_media_mm REAL,
    espessura_media_mm REAL,
    fator_p REAL,
    diametro_placa_mm REAL,
    area_carregamento_mm2 REAL,
    tensao_base_mpa REAL,
    resistencia_minima_28_dias_mpa REAL,
    resistencia_minima_aplicavel_mpa REAL,
    instalacao_antecipada INTEGER NOT NULL DEFAULT 0,
    dimensoes_conformes INTEGER,
    observacao_dimensional TEXT,
    referencia_norma TEXT
))";

constexpr const char* CRIAR_BLOCO = R"(CREATE TABLE IF NOT EXISTS ensaio_bloco (
    ensaio_id INTEGER PRIMARY KEY REFERENCES ensaios(id) ON DELETE CASCADE,
    classe_uso TEXT,
    amostra_tipo TEXT,
    comprimento_nominal_mm REAL,
    largura_nominal_mm REAL,
    altura_nominal_mm REAL,
    comprimento_1_mm REAL,
    comprimento_2_mm REAL,
    comprimento_3_mm REAL,
    largura_1_mm REAL,
    largura_2_mm REAL,
    largura_3_mm REAL,
    altura_1_mm REAL,
    altura_2_mm REAL,
    altura_3_mm REAL,
    comprimento_medio_mm REAL,
    largura_media_mm REAL,
    altura_media_mm REAL,
    area_bruta_mm2 REAL,
    regularizacao TEXT,
    preparo TEXT,
    preparo_estufa INTEGER NOT NULL DEFAULT 0,
    umidade_1_pct REAL,
    umidade_2_pct REAL,
    umidade_3_pct REAL,
    umidade_media_pct REAL,
    validacao_umidade TEXT,
    inspecao_visual TEXT,
    dados_avancados_completos INTEGER NOT NULL DEFAULT 0,
    referencia_norma TEXT
))";

constexpr const char* CRIAR_CP = R"(CREATE TABLE IF NOT EXISTS ensaio_cp (
    ensaio_id INTEGER PRIMARY KEY REFERENCES ensaios(id) ON DELETE CASCADE,
    diametro_1_mm REAL,
    diametro_2_mm REAL,
    diametro_medio_mm REAL,
    altura_medida_mm REAL,
    diametro_calculo_mm REAL,
    altura_calculo_mm REAL,
    area_mm2 REAL,
    relacao_hd REAL,
    fator_correcao_hd REAL,
    origem_dimensoes TEXT,
    medidas_informadas INTEGER NOT NULL DEFAULT 0,
    valido INTEGER NOT NULL DEFAULT 1,
    preparacao_extremidades TEXT,
    classe_maquina TEXT,
    tipo_ruptura TEXT,
    exemplar TEXT,
    dados_avancados_completos INTEGER NOT NULL DEFAULT 0,
    referencia_norma TEXT
))";

// Both values are NOT NULL, which is why gravar_ensaio leaves out a point lacking either. The id
// records the order of insertion and settles the order of points with equal times when the curve
// is read.
constexpr const char* CRIAR_PONTOS = R"(CREATE TABLE IF NOT EXISTS pontos_ensaio (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    ensaio_id INTEGER NOT NULL REFERENCES ensaios(id) ON DELETE CASCADE,
    tempo_s REAL NOT NULL,
    resistencia_mpa REAL NOT NULL
))";

// ---- Columns and record fields ---------------------------------------------------------------
// One table per record says which member goes in which column; the insert and the reading are
// both made from it, so a column is named in one place only. Rows are read by column name: files
// migrated from older versions have their columns in another order.

using TresLeituras = std::array<std::optional<double>, 3>;

// A plain member pointer cannot name one element of an array, so this pairs the pointer to the
// array with an index from 0 to 2.
template <typename R>
struct Leitura {  // one of three readings kept in an array member
  TresLeituras R::*lista;
  int i;
};

// The kinds of member a column can be tied to. The alternative held decides how the value is bound
// and read, so a new kind needs its own branch in ler_campo, where the static_assert stops the
// build until it has one.
template <typename R>
using Membro = std::variant<QString R::*, std::optional<double> R::*, std::optional<long long> R::*,
                            bool R::*, std::optional<bool> R::*, Leitura<R>>;

template <typename R>
struct Campo {
  const char* coluna;
  Membro<R> membro;
};

using E = RegistroEnsaio;
// What a save writes, in the columns of the same names (criado_em is the time of the save).
const Campo<E> CAMPOS_ENSAIO_GRAVADOS[] = {
    {"tipo_amostra", &E::tipo_amostra},
    {"numero_amostra", &E::numero_amostra},
    {"cliente", &E::cliente},
    {"obra", &E::obra},
    {"lote_traco", &E::lote_traco},
    {"numero_nf", &E::numero_nf},
    {"data_moldagem", &E::data_moldagem},
    {"data_ensaio", &E::data_ensaio},
    {"idade_dias", &E::idade_dias},
    {"resistencia_especificada", &E::resistencia_especificada},
    {"operador", &E::operador},
    {"observacoes", &E::observacoes},
    {"area_dm2", &E::area_dm2},
    {"pressao_max_bar", &E::pressao_max_bar},
    {"carga_max_tf", &E::carga_max_tf},
    {"forca_max_kn", &E::forca_max_kn},
    {"resistencia_mpa", &E::resistencia_mpa},
    {"status", &E::status},
    {"capacidade_prensa_tf", &E::capacidade_prensa_tf},
    {"taxa_media_mpa_s", &E::taxa_media_mpa_s},
    {"percentual_tempo_faixa", &E::percentual_tempo_faixa},
    {"taxa_min_referencia", &E::taxa_min_referencia},
    {"taxa_max_referencia", &E::taxa_max_referencia},
    {"referencia_taxa", &E::referencia_taxa},
    {"modo_ensaio", &E::modo_ensaio},
};
// Read back besides those; the cloud columns are written only by the cloud import.
const Campo<E> CAMPOS_ENSAIO_SO_LIDOS[] = {
    {"criado_em", &E::criado_em},
    {"cloud_test_id", &E::cloud_test_id},
    {"cloud_updated_at", &E::cloud_updated_at},
    {"origem", &E::origem},
    {"cloud_installation_id", &E::cloud_installation_id},
};

using P = DadosPaver;
// The columns count the readings from 1 and the arrays from 0, so comprimento_2_mm is element 1 of
// comprimento_mm. The order of the entries is free, as the insert text and its bindings both
// follow it.
const Campo<P> CAMPOS_PAVER[] = {
    {"modelo", &P::modelo},
    {"perfil_classe", &P::perfil_classe},
    {"codigo_classe", &P::codigo_classe},
    {"tipo_pavimento", &P::tipo_pavimento},
    {"tipo_componente", &P::tipo_componente},
    {"tipo_solicitacao", &P::tipo_solicitacao},
    {"comprimento_nominal_mm", &P::comprimento_nominal_mm},
    {"largura_nominal_mm", &P::largura_nominal_mm},
    {"espessura_nominal_mm", &P::espessura_nominal_mm},
    {"indice_forma", &P::indice_forma},
    {"massa_medida_g", &P::massa_medida_g},
    {"massa_referencia_g", &P::massa_referencia_g},
    {"desvio_massa_percentual", &P::desvio_massa_percentual},
    {"comprimento_1_mm", Leitura<P>{&P::comprimento_mm, 0}},
    {"comprimento_2_mm", Leitura<P>{&P::comprimento_mm, 1}},
    {"comprimento_3_mm", Leitura<P>{&P::comprimento_mm, 2}},
    {"largura_1_mm", Leitura<P>{&P::largura_mm, 0}},
    {"largura_2_mm", Leitura<P>{&P::largura_mm, 1}},
    {"largura_3_mm", Leitura<P>{&P::largura_mm, 2}},
    {"espessura_1_mm", Leitura<P>{&P::espessura_mm, 0}},
    {"espessura_2_mm", Leitura<P>{&P::espessura_mm, 1}},
    {"espessura_3_mm", Leitura<P>{&P::espessura_mm, 2}},
    {"comprimento_medio_mm", &P::comprimento_medio_mm},
    {"largura_media_mm", &P::largura_media_mm},
    {"espessura_media_mm", &P::espessura_media_mm},
    {"fator_p", &P::fator_p},
    {"diametro_placa_mm", &P::diametro_placa_mm},
    {"area_carregamento_mm2", &P::area_carregamento_mm2},
    {"tensao_base_mpa", &P::tensao_base_mpa},
    {"resistencia_minima_28_dias_mpa", &P::resistencia_minima_28_dias_mpa},
    {"resistencia_minima_aplicavel_mpa", &P::resistencia_minima_aplicavel_mpa},
    {"instalacao_antecipada", &P::instalacao_antecipada},
    {"dimensoes_conformes", &P::dimensoes_conformes},
    {"observacao_dimensional", &P::observacao_dimensional},
    {"referencia_norma", &P::referencia_norma},
    {"dados_avancados_completos", &P::dados_avancados_completos},
};

using B = DadosBloco;
// Here each reading has a member of its own, unlike the arrays of the paver record, so plain
// member pointers are enough. A column named here must also exist in CRIAR_BLOCO, for criar_banco
// adds none to this table later.
const Campo<B> CAMPOS_BLOCO[] = {
    {"classe_uso", &B::classe_uso},
    {"amostra_tipo", &B::amostra_tipo},
    {"comprimento_nominal_mm", &B::comprimento_nominal_mm},
    {"largura_nominal_mm", &B::largura_nominal_mm},
    {"altura_nominal_mm", &B::altura_nominal_mm},
    {"comprimento_1_mm", &B::comprimento_1_mm},
    {"comprimento_2_mm", &B::comprimento_2_mm},
    {"comprimento_3_mm", &B::comprimento_3_mm},
    {"largura_1_mm", &B::largura_1_mm},
    {"largura_2_mm", &B::largura_2_mm},
    {"largura_3_mm", &B::largura_3_mm},
    {"altura_1_mm", &B::altura_1_mm},
    {"altura_2_mm", &B::altura_2_mm},
    {"altura_3_mm", &B::altura_3_mm},
    {"comprimento_medio_mm", &B::comprimento_medio_mm},
    {"largura_media_mm", &B::largura_media_mm},
    {"altura_media_mm", &B::altura_media_mm},
    {"area_bruta_mm2", &B::area_bruta_mm2},
    {"regularizacao", &B::regularizacao},
    {"preparo", &B::preparo},
    {"preparo_estufa", &B::preparo_estufa},
    {"umidade_1_pct", &B::umidade_1_pct},
    {"umidade_2_pct", &B::umidade_2_pct},
    {"umidade_3_pct", &B::umidade_3_pct},
    {"umidade_media_pct", &B::umidade_media_pct},
    {"validacao_umidade", &B::validacao_umidade},
    {"inspecao_visual", &B::inspecao_visual},
    {"dados_avancados_completos", &B::dados_avancados_completos},
    {"referencia_norma", &B::referencia_norma},
};

using C = DadosCp;
// area_mm2, medidas_informadas and valido may be absent from a file that criar_banco has not
// completed yet. Reading then leaves those members at their defaults, while an insert would fail
// on the unknown column.
const Campo<C> CAMPOS_CP[] = {
    {"diametro_1_mm", &C::diametro_1_mm},
    {"diametro_2_mm", &C::diametro_2_mm},
    {"diametro_medio_mm", &C::diametro_medio_mm},
    {"altura_medida_mm", &C::altura_medida_mm},
    {"diametro_calculo_mm", &C::diametro_calculo_mm},
    {"altura_calculo_mm", &C::altura_calculo_mm},
    {"area_mm2", &C::area_mm2},
    {"relacao_hd", &C::relacao_hd},
    {"fator_correcao_hd", &C::fator_correcao_hd},
    {"origem_dimensoes", &C::origem_dimensoes},
    {"medidas_informadas", &C::medidas_informadas},
    {"valido", &C::valido},
    {"preparacao_extremidades", &C::preparacao_extremidades},
    {"classe_maquina", &C::classe_maquina},
    {"tipo_ruptura", &C::tipo_ruptura},
    {"exemplar", &C::exemplar},
    {"dados_avancados_completos", &C::dados_avancados_completos},
    {"referencia_norma", &C::referencia_norma},
};

template <typename R>
void vincular_campo(sql::Comando& cmd, int parametro, const R& registro, const Membro<R>& membro) {
  // The lambda takes the pointer by value so that decltype(m) is the bare alternative, with no
  // reference or const to upset the comparison. For the plain members, the type pointed to selects
  // the overload of vincular.
  std::visit(
      [&](auto m) {
        if constexpr (std::is_same_v<decltype(m), Leitura<R>>)
          cmd.vincular(parametro, (registro.*(m.lista))[m.i]);
        else
          cmd.vincular(parametro, registro.*m);
      },
      membro);
}

// A column missing from the row leaves the member at the record's default (a NOT NULL flag with
// a default reads as that default in rows older than the column).
template <typename R>
void ler_campo(const sql::Comando& cmd, int coluna, R& registro, const Membro<R>& membro) {
  // Comando::coluna gives a negative position for a name the row does not have; the readers pass
  // it on and rely on this test.
  if (coluna < 0) return;
  std::visit(
      [&](auto m) {
        using M = decltype(m);
        if constexpr (std::is_same_v<M, Leitura<R>>)
          (registro.*(m.lista))[m.i] = cmd.real_opt(coluna);
        else if constexpr (std::is_same_v<M, QString R::*>)
          registro.*m = cmd.texto(coluna);
        else if constexpr (std::is_same_v<M, std::optional<double> R::*>)
          registro.*m = cmd.real_opt(coluna);
        else if constexpr (std::is_same_v<M, std::optional<long long> R::*>)
          registro.*m = cmd.inteiro_opt(coluna);
        else if constexpr (std::is_same_v<M, bool R::*>) {
          // A plain flag has no way to say "unknown", so a null leaves the default in place
          // instead of turning it into false.
          if (!cmd.nulo(coluna)) registro.*m = cmd.inteiro(coluna) != 0;
        } else {
          // The optional flag keeps three states apart: null becomes nullopt, 0 becomes false and
          // another number becomes true.
          static_assert(std::is_same_v<M, std::optional<bool> R::*>);
          registro.*m =
              cmd.nulo(coluna) ? std::nullopt : std::optional<bool>(cmd.inteiro(coluna) != 0);
        }
      },
      membro);
}

// "INSERT INTO t (c1, ..., cn) VALUES (?1, ..., ?n)" over names fixed in this file.
std::string sql_insercao(const char* tabela,
                         std::initializer_list<std::span<const char* const>> grupos) {
  // The numbering runs on across the groups: {"ensaio_id"} followed by {"modelo", "perfil_classe"}
  // gives (ensaio_id, modelo, perfil_classe) and (?1, ?2, ?3). Callers bind by that position, so
  // the order of the groups is part of the agreement with them. The names go into the text
  // unescaped and must therefore stay constants, not typed input.
  std::string colunas, valores;
  int n = 0;
  for (auto grupo : grupos)
    for (const char* c : grupo) {
      // The test sees the count before the increment, 0 for the first column, so no comma leads
      // the list; after it n is already the parameter's number, starting at 1.
      if (n++) {
        colunas += ", ";
        valores += ", ";
      }
      colunas += c;
      valores += '?' + std::to_string(n);
    }
  return std::string("INSERT INTO ") + tabela + " (" + colunas + ") VALUES (" + valores + ")";
}

// Returns the array by value. Callers keep it in a named variable because sql_insercao receives
// only spans over it.
template <typename R, std::size_t N>
std::array<const char*, N> nomes(const Campo<R> (&campos)[N]) {
  std::array<const char*, N> r{};
  for (std::size_t i = 0; i < N; ++i) r[i] = campos[i].coluna;
  return r;
}

// The texts of one column already decoded while reading many rows. A column's values repeat a
// lot in a lab's file (type, client, works, date, operator, status, sample numbers of a group): a
// repeated value shares the string made the first time instead of being decoded and allocated
// again, which was most of a long list's cost. A column that hardly repeats (the save time)
// stops being remembered after its first window.
class TextosColuna {
 public:
  // Tries the cheapest answer first: the text of the row before, then the remembered texts, then
  // decoding. `bruto` belongs to the statement's current row, so what is kept for later rows is a
  // copy. A null anterior_ means there is no earlier text to compare with, which works because
  // decodificar returns an empty text as empty but not null.
  QString obter(std::string_view bruto) {
    if (direto_) return decodificar(bruto);
    if (!anterior_.isNull() && bruto == bruto_anterior_) {
      ++iguais_anterior_;
      return anterior_;
    }
    QString t;
    if (const auto it = vistos_.find(bruto); it != vistos_.end()) {
      t = it->second;
      ++repetidos_;
    } else {
      t = decodificar(bruto);
      if (!lembrar(bruto, t)) return t;
    }
    bruto_anterior_.assign(bruto);
    anterior_ = t;
    return t;
  }

 private:
  static constexpr std::size_t JANELA = 512;

  // An empty text must come out non-null: the readers give a null QString for a null column, and
  // obter uses null to mean that nothing has been read yet.
  static QString decodificar(std::string_view bruto) {
    return bruto.empty() ? QString(QLatin1String(""))
                         : QString::fromUtf8(bruto.data(), qsizetype(bruto.size()));
  }

  // False once the column is read directly from then on.
  bool lembrar(std::string_view bruto, const QString& t) {
    // Runs only for values not found remembered, so a window closes on the new value that arrives
    // with 512 already held. With 40 repeats and 10 matches of the row before, 50 is under 64 and
    // the column goes direct. With 100 repeats, only the comparison with the row before goes on.
    // With 600, the map is emptied and filled again, which bounds its size. Once the map is off,
    // novos_ counts the 512 new values that close a window.
    if (vistos_.size() >= JANELA || (desligado_ && ++novos_ >= JANELA)) {
      // Mostly new values in a whole window: remembering costs more than it saves. Hardly a
      // repeat even of the row before (a save time): each text is decoded as it comes.
      direto_ = repetidos_ + iguais_anterior_ < JANELA / 8;
      // One way only: a column that stopped being remembered does not start again, though a later
      // window can still turn it to direct reading.
      desligado_ = desligado_ || repetidos_ < JANELA;
      vistos_.clear();
      repetidos_ = 0;
      iguais_anterior_ = 0;
      novos_ = 0;
      // The caller returns at once on false, so the previous text is dropped here; nothing reads
      // it from now on.
      if (direto_) {
        bruto_anterior_ = {};
        anterior_ = {};
        return false;
      }
    }
    if (!desligado_) vistos_.emplace(std::string(bruto), t);
    return true;
  }

  // is_transparent, together with equal_to<>, lets the map be searched with a string_view, so a
  // lookup does not build a std::string for each row.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
  };
  std::unordered_map<std::string, QString, Hash, std::equal_to<>> vistos_;
  std::size_t repetidos_ = 0;        // values found remembered, in this window
  std::size_t iguais_anterior_ = 0;  // values equal to the row before's, in this window
  std::size_t novos_ = 0;            // new values once no longer remembered, in this window
  bool desligado_ = false;           // values no longer remembered
  bool direto_ = false;              // nor the row before
  std::string bruto_anterior_;
  QString anterior_;
};

// Reads the fields of each row of a statement, their columns looked up once by name.
template <typename R, std::size_t N>
class Leitor {
 public:
  // Keeps references to the statement and the field table, so both must outlive the reader.
  // Positions are looked up here once; a missing column is stored as a negative one.
  Leitor(const sql::Comando& cmd, const Campo<R> (&campos)[N]) : cmd_(cmd), campos_(campos) {
    for (std::size_t i = 0; i < N; ++i) pos_[i] = cmd.coluna(campos[i].coluna);
  }

  // Call it after a passo() that returned a row. Texts go through the column's own TextosColuna;
  // the other kinds are left to ler_campo. Columns the row lacks are not touched, so the record
  // should be a fresh one.
  void ler(R& registro) {
    for (std::size_t i = 0; i < N; ++i) {
      if (const auto* m = std::get_if<QString R::*>(&campos_[i].membro)) {
        if (pos_[i] >= 0) registro.*(*m) = texto(i);
      } else {
        ler_campo(cmd_, pos_[i], registro, campos_[i].membro);
      }
    }
  }

 private:
  QString texto(std::size_t i) {
    const std::optional<std::string_view> bruto = cmd_.texto_utf8(pos_[i]);
    return bruto ? textos_[i].obter(*bruto) : QString();
  }

  const sql::Comando& cmd_;
  const Campo<R> (&campos_)[N];
  std::array<int, N> pos_{};
  std::array<TextosColuna, N> textos_{};
};

// Reads every row of a `SELECT * FROM ensaios ...`. A long list reads many rows: the members are
// sorted by kind once, so each row reads its columns without choosing how.
class LeitorEnsaios {
 public:
  // Sorts the fields into texts, numbers and the rest, dropping those the file has no column for.
  // The statement has to select `id` and must outlive this reader, which holds a reference to it.
  explicit LeitorEnsaios(const sql::Comando& cmd) : cmd_(cmd), id_(cmd.coluna("id")) {
    for (const std::span<const Campo<E>> campos :
         {std::span<const Campo<E>>(CAMPOS_ENSAIO_GRAVADOS),
          std::span<const Campo<E>>(CAMPOS_ENSAIO_SO_LIDOS)})
      for (const Campo<E>& campo : campos) {
        const int pos = cmd.coluna(campo.coluna);
        if (pos < 0) continue;  // left at the record's default
        if (const auto* m = std::get_if<QString E::*>(&campo.membro))
          textos_.push_back({pos, *m, {}});
        else if (const auto* m = std::get_if<std::optional<double> E::*>(&campo.membro))
          reais_.push_back({pos, *m});
        else
          outros_.push_back({pos, campo.membro});
      }
  }

  // Fills a fresh record from the current row; members without a column keep what they hold. A
  // null text becomes a null QString and does not disturb the text remembered from the row before.
  void ler(RegistroEnsaio& r) {
    r.id = cmd_.inteiro(id_);
    for (Texto& t : textos_) {
      const std::optional<std::string_view> bruto = cmd_.valor(t.pos).texto_utf8();
      r.*t.membro = bruto ? t.vistos.obter(*bruto) : QString();
    }
    for (const Real& x : reais_) r.*x.membro = cmd_.valor(x.pos).real_opt();
    for (const Outro& o : outros_) ler_campo(cmd_, o.pos, r, o.membro);
  }

 private:
  struct Texto {
    int pos;
    QString E::*membro;
    TextosColuna vistos;
  };
  struct Real {
    int pos;
    std::optional<double> E::*membro;
  };
  struct Outro {
    int pos;
    Membro<E> membro;
  };
  const sql::Comando& cmd_;
  int id_;
  std::vector<Texto> textos_;
  std::vector<Real> reais_;
  std::vector<Outro> outros_;
};

// Runs on the caller's connection, so the family row is committed or undone together with its
// test. The test's id is ?1, which puts field i at parameter i + 2: the first field at ?2, the
// third at ?4.
template <typename R, std::size_t N>
void inserir_familia(sql::Conexao& c, const char* tabela, long long id, const R& registro,
                     const Campo<R> (&campos)[N]) {
  static constexpr const char* ID[] = {"ensaio_id"};
  const auto cols = nomes(campos);
  sql::Comando cmd = c.preparar(sql_insercao(tabela, {ID, cols}));
  cmd.vincular(1, id);
  for (std::size_t i = 0; i < N; ++i) vincular_campo(cmd, int(i) + 2, registro, campos[i].membro);
  cmd.executar();
}

// The family row of one test; the table name comes from the fixed calls below.
template <typename R, std::size_t N>
std::optional<R> buscar_familia(const char* tabela, long long id, const Campo<R> (&campos)[N]) {
  sql::Conexao c = conectar();
  sql::Comando cmd = c.preparar(std::string("SELECT * FROM ") + tabela + " WHERE ensaio_id = ?1");
  cmd.vincular(1, id);
  if (!cmd.passo()) return std::nullopt;
  R r{};
  Leitor(cmd, campos).ler(r);
  return r;
}

}  // namespace

// Returns a copy made under the lock, so a path change on another thread cannot alter it while a
// connection is being opened.
QString caminho_banco() {
  std::lock_guard trava(mutex_caminho());
  return caminho_definido().isEmpty() ? caminhos::CAMINHO_BANCO() : caminho_definido();
}

// Applies to connections opened from now on; those already open stay on their file. An empty path
// brings the default back. versao_banco notices the change by itself, as it compares the path at
// each call.
void definir_caminho_banco(const QString& caminho) {
  std::lock_guard trava(mutex_caminho());
  caminho_definido() = caminho;
}

sql::Conexao conectar(int espera_ms) { return sql::Conexao(caminho_banco(), espera_ms); }

namespace {

// The connection kept open to count commits: data_version only tells apart commits made since
// the same connection last asked.
struct Vigia {
  // Held through the whole check in versao_banco, because the connection and the file facts beside
  // it must change together.
  std::mutex mutex;
  std::unique_ptr<sql::Conexao> conexao;
  std::uint64_t numero = 0;  // of `conexao`
  QString caminho;
  long long tamanho = -1, modificado_ms = 0;  // the file when `conexao` last asked
  // Counts openings and failures alike and only grows, so a number taken from it is not given out
  // twice.
  std::uint64_t aberturas = 0;
};

Vigia& vigia() {
  static Vigia v;
  return v;
}

// The check waits for no one (it runs on the window's thread): a file busy with another
// program's commit is simply reported as changed, and the read it calls for waits on its worker.
constexpr int ESPERA_VIGIA_MS = 0;

}  // namespace

// Builds a mark from the path, size and time of the file, the number of the watching connection
// and its data_version. Two data_version values compare only when they come from the same
// connection, so that number is part of the mark. A commit that leaves size and time alike still
// shows through data_version. Database errors do not leave this function; they turn into a mark
// that matches no earlier one.
VersaoBanco versao_banco() {
  VersaoBanco v;
  v.caminho = caminho_banco();
  const QFileInfo info(v.caminho);
  Vigia& w = vigia();
  std::lock_guard trava(w.mutex);
  // With no file there is nothing to watch. Dropping the connection also makes the next call open
  // a new one, even if a file with the same size and time has appeared by then.
  if (!info.exists() || !info.isFile()) {
    w.conexao.reset();
    return v;
  }
  v.tamanho = info.size();
  v.modificado_ms = info.lastModified().toMSecsSinceEpoch();
  // Whenever the file looks different (another file put in its place, or just a commit) the
  // connection is opened again, so it never keeps counting on a file that is gone.
  if (!w.conexao || w.caminho != v.caminho || w.tamanho != v.tamanho ||
      w.modificado_ms != v.modificado_ms) {
    w.conexao.reset();
    w.caminho = v.caminho;
    w.tamanho = v.tamanho;
    w.modificado_ms = v.modificado_ms;
    try {
      // Opened for reading only, so that watching does not write to the file. If this throws,
      // conexao stays empty and the next call tries again.
      w.conexao =
          std::make_unique<sql::Conexao>(v.caminho, ESPERA_VIGIA_MS, sql::Conexao::Modo::Leitura);
      w.numero = ++w.aberturas;
    } catch (const sql::ErroBanco&) {
      v.conexao = ++w.aberturas;  // a mark nobody holds
      return v;
    }
  }
  try {
    sql::Comando cmd = w.conexao->preparar("PRAGMA data_version");
    v.dados = cmd.passo() ? cmd.inteiro(0) : 0;
    v.conexao = w.numero;
  } catch (const sql::ErroBanco&) {
    // The statement is already destroyed when the handler runs, so the connection can be closed.
    // The next call reopens it under a new number.
    w.conexao.reset();
    v.conexao = ++w.aberturas;
  }
  return v;
}

// Can be run on a new file or on one in use: tables and indexes are created only when absent, and
// the columns are completed afterwards. It is all one transaction, so a failure halfway does not
// leave a file with part of the changes. SQLite creates the file but not its folder, hence the
// mkpath first.
void criar_banco() {
  const QString caminho = caminho_banco();
  QDir().mkpath(QFileInfo(caminho).absolutePath());
  sql::Conexao c(caminho, ESPERA_BLOQUEIO_MS);
  sql::Transacao t(c);
  c.executar(CRIAR_ENSAIOS);
  for (const ColunaMigrada& col : COLUNAS_MIGRADAS_ENSAIOS)
    c.adicionar_coluna(QStringLiteral("ensaios"), QString::fromLatin1(col.nome), col.tipo);
  // Has to follow the loop above, which adds cloud_test_id. It refuses a second test with the same
  // cloud id, while tests without one stay out of the index and may be as many as needed.
  c.executar(
      "CREATE UNIQUE INDEX IF NOT EXISTS idx_ensaios_cloud_test_id ON ensaios(cloud_test_id) "
      "WHERE cloud_test_id IS NOT NULL");
  // The group lookup of saving and of the group report; without it every lookup reads the table.
  c.executar(
      "CREATE INDEX IF NOT EXISTS idx_ensaios_grupo ON ensaios(cliente, obra, lote_traco, "
      "tipo_amostra, data_ensaio)");
  c.executar(CRIAR_PAVER);
  c.adicionar_coluna(QStringLiteral("ensaio_paver"), QStringLiteral("dados_avancados_completos"),
                     "INTEGER NOT NULL DEFAULT 0");
  c.executar(CRIAR_BLOCO);
  c.executar(CRIAR_CP);
  c.adicionar_coluna(QStringLiteral("ensaio_cp"), QStringLiteral("area_mm2"), "REAL");
  c.adicionar_coluna(QStringLiteral("ensaio_cp"), QStringLiteral("medidas_informadas"),
                     "INTEGER NOT NULL DEFAULT 0");
  // The default of 1 makes the rows stored before this column count as valid.
  c.adicionar_coluna(QStringLiteral("ensaio_cp"), QStringLiteral("valido"),
                     "INTEGER NOT NULL DEFAULT 1");
  c.executar(CRIAR_PONTOS);
  c.executar("CREATE INDEX IF NOT EXISTS idx_pontos_ensaio_id ON pontos_ensaio(ensaio_id)");
  t.confirmar();
}

// Inserts the test, then the family rows that are present, then the points, and returns the new
// id. It neither begins nor confirms a transaction: the caller must hold one, or a failure midway
// would leave a test without its points.
long long gravar_ensaio(sql::Conexao& c, const RegistroSalvar& dados,
                        const std::vector<PontoCurva>& pontos) {
  // The text depends only on constants, so it is built once and reused by later saves.
  static const std::string INSERIR_ENSAIO = [] {
    static constexpr const char* CRIADO_EM[] = {"criado_em"};
    const auto cols = nomes(CAMPOS_ENSAIO_GRAVADOS);
    return sql_insercao("ensaios", {cols, CRIADO_EM});
  }();
  sql::Comando ins = c.preparar(INSERIR_ENSAIO);
  constexpr int n = int(std::size(CAMPOS_ENSAIO_GRAVADOS));
  for (int i = 0; i < n; ++i)
    vincular_campo(ins, i + 1, dados.ensaio, CAMPOS_ENSAIO_GRAVADOS[i].membro);
  // The 25 saved fields take ?1 to ?25, so criado_em, the second group of the insert, is ?26.
  ins.vincular(n + 1, QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
  ins.executar();
  // Must be read before the inserts below, since SQLite's last row id moves on with each new
  // point.
  const long long id = c.ultimo_id();

  const DadosEspecificos& f = dados.especificos;
  if (f.paver) inserir_familia(c, "ensaio_paver", id, *f.paver, CAMPOS_PAVER);
  if (f.bloco) inserir_familia(c, "ensaio_bloco", id, *f.bloco, CAMPOS_BLOCO);
  if (f.cp) inserir_familia(c, "ensaio_cp", id, *f.cp, CAMPOS_CP);

  sql::Comando ponto = c.preparar(
      "INSERT INTO pontos_ensaio (ensaio_id, tempo_s, resistencia_mpa) VALUES (?1, ?2, ?3)");
  for (const PontoCurva& p : pontos) {
    // A point without a time or a strength is skipped silently, so the stored count may be lower
    // than pontos.size().
    if (!p.tempo_s || !p.resistencia_mpa) continue;
    ponto.vincular(1, id).vincular(2, *p.tempo_s).vincular(3, *p.resistencia_mpa);
    ponto.executar();
    // SQLite does not accept new values on a statement that has been run until it is reset.
    ponto.reiniciar();
  }
  return id;
}

// The immediate transaction takes the write lock at the start, so a busy file is met before
// anything is inserted. An exception from gravar_ensaio passes by confirmar, and nothing of the
// test is kept.
long long salvar_ensaio(const RegistroSalvar& dados, const std::vector<PontoCurva>& pontos) {
  sql::Conexao c = conectar();
  sql::Transacao t(c, sql::Transacao::Tipo::Imediata);
  const long long id = gravar_ensaio(c, dados, pontos);
  t.confirmar();
  return id;
}

std::vector<RegistroEnsaio> listar_ensaios() {
  sql::Conexao c = conectar();
  sql::Comando cmd = c.preparar("SELECT * FROM ensaios ORDER BY id DESC");
  std::vector<RegistroEnsaio> r;
  LeitorEnsaios leitor(cmd);
  while (cmd.passo()) leitor.ler(r.emplace_back());
  return r;
}

// Tells `quantas` the number of rows, when one is given, and then hands the rows to `visitar`,
// newest first, without building a list. `visitar` must be set. It runs with the read still open,
// so slow work in it keeps the connection busy.
void percorrer_ensaios_historico(const std::function<void(std::size_t)>& quantas,
                                 const std::function<void(const LinhaHistoricoBanco&)>& visitar) {
  sql::Conexao c = conectar();
  // Both selects run inside one read transaction and so see the same state of the file: a test
  // saved meanwhile by another connection cannot make the rows differ from the count announced.
  sql::Transacao leitura(c, sql::Transacao::Tipo::Adiada);
  {
    sql::Comando n = c.preparar("SELECT COUNT(*) FROM ensaios");
    if (quantas) quantas(n.passo() ? std::size_t(n.inteiro(0)) : 0);
  }
  sql::Comando cmd = c.preparar(
      "SELECT id, tipo_amostra, numero_amostra, cliente, obra, lote_traco, numero_nf, "
      "data_ensaio, capacidade_prensa_tf, resistencia_mpa, percentual_tempo_faixa FROM ensaios "
      "ORDER BY id DESC");
  // One record is refilled for each row, so a visitor must copy what it wants to keep after its
  // call returns. The positions below follow the order of the names in the SELECT; the two must be
  // changed together.
  LinhaHistoricoBanco l;
  while (cmd.passo()) {
    l.id = cmd.inteiro(0);
    l.tipo_amostra = cmd.texto_utf8(1);
    l.numero_amostra = cmd.texto_utf8(2);
    l.cliente = cmd.texto_utf8(3);
    l.obra = cmd.texto_utf8(4);
    l.lote_traco = cmd.texto_utf8(5);
    l.numero_nf = cmd.texto_utf8(6);
    l.data_ensaio = cmd.texto_utf8(7);
    l.capacidade_prensa_tf = cmd.real_opt(8);
    l.resistencia_mpa = cmd.real_opt(9);
    l.percentual_tempo_faixa = cmd.real_opt(10);
    visitar(l);
  }
}

std::optional<RegistroEnsaio> buscar_ensaio(long long id) {
  sql::Conexao c = conectar();
  sql::Comando cmd = c.preparar("SELECT * FROM ensaios WHERE id = ?1");
  cmd.vincular(1, id);
  if (!cmd.passo()) return std::nullopt;
  RegistroEnsaio r;
  LeitorEnsaios(cmd).ler(r);
  return r;
}

std::optional<DadosPaver> buscar_paver_ensaio(long long id) {
  return buscar_familia("ensaio_paver", id, CAMPOS_PAVER);
}

std::optional<DadosBloco> buscar_bloco_ensaio(long long id) {
  return buscar_familia("ensaio_bloco", id, CAMPOS_BLOCO);
}

std::optional<DadosCp> buscar_cp_ensaio(long long id) {
  return buscar_familia("ensaio_cp", id, CAMPOS_CP);
}

// Reads only the table of the family its type belongs to, leaving the other members empty. A type
// of no family costs no query and gives an empty result, and so does a test whose family row is
// absent.
DadosEspecificos buscar_dados_especificos_ensaio(const RegistroEnsaio& ensaio) {
  DadosEspecificos r;
  switch (familia_do_tipo(ensaio.tipo_amostra)) {
    case FamiliaTipo::Bloco:
      r.bloco = buscar_bloco_ensaio(ensaio.id);
      break;
    case FamiliaTipo::Cilindro:
      r.cp = buscar_cp_ensaio(ensaio.id);
      break;
    case FamiliaTipo::Paver:
      r.paver = buscar_paver_ensaio(ensaio.id);
      break;
    case FamiliaTipo::Nenhuma:
      break;
  }
  return r;
}

// An unknown id gives the same empty result as a test without family data; use buscar_ensaio to
// tell them apart.
DadosEspecificos buscar_dados_especificos_ensaio(long long id) {
  const std::optional<RegistroEnsaio> ensaio = buscar_ensaio(id);
  return ensaio ? buscar_dados_especificos_ensaio(*ensaio) : DadosEspecificos{};
}

std::vector<PontoCurva> buscar_pontos_ensaio(long long id) {
  sql::Conexao c = conectar();
  // Points with the same time keep the order in which they were saved, thanks to the id as second
  // key.
  sql::Comando cmd = c.preparar(
      "SELECT tempo_s, resistencia_mpa FROM pontos_ensaio WHERE ensaio_id = ?1 "
      "ORDER BY tempo_s, id");
  cmd.vincular(1, id);
  std::vector<PontoCurva> r;
  while (cmd.passo()) r.push_back({cmd.real_opt(0), cmd.real_opt(1)});
  return r;
}

long long contar_pontos_ensaio(long long id) {
  sql::Conexao c = conectar();
  sql::Comando cmd = c.preparar("SELECT COUNT(*) FROM pontos_ensaio WHERE ensaio_id = ?1");
  cmd.vincular(1, id);
  return cmd.passo() ? cmd.inteiro(0) : 0;
}

// Finds the tests equal in all five texts, oldest first. The mode is compared differently: null
// and empty count as the same, so a test stored without a mode matches a search with an empty one
// but not one that names a mode.
std::vector<RegistroEnsaio> buscar_mesmo_grupo(const QString& cliente, const QString& obra,
                                               const QString& lote_traco,
                                               const QString& tipo_amostra,
                                               const QString& data_ensaio,
                                               const QString& modo_ensaio) {
  sql::Conexao c = conectar();
  // A null bound value never equals anything, so an absent value finds no test.
  sql::Comando cmd = c.preparar(
      "SELECT * FROM ensaios WHERE cliente = ?1 AND obra = ?2 AND lote_traco = ?3 "
      "AND tipo_amostra = ?4 AND data_ensaio = ?5 "
      "AND COALESCE(modo_ensaio, '') = COALESCE(?6, '') ORDER BY id");
  cmd.vincular_todos(cliente, obra, lote_traco, tipo_amostra, data_ensaio, modo_ensaio);
  LeitorEnsaios leitor(cmd);
  std::vector<RegistroEnsaio> r;
  while (cmd.passo()) leitor.ler(r.emplace_back());
  return r;
}

}  // namespace korva::banco
