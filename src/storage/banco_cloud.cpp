// The test database's share of the cloud's workspace: tests that came from the cloud, and the
// reports this computer made for them.
#include <QDateTime>
#include <QRegularExpression>
#include <cmath>
#include <variant>

#include "base/data_hora.h"
#include "base/numeros.h"
#include "rules/blocos.h"
#include "rules/corpos_prova.h"
#include "rules/pavers.h"
#include "rules/tipo_amostra_cloud.h"
#include "storage/banco.h"
#include "storage/controle_cp_banco.h"
#include "storage/rastreabilidade_equipamento.h"

namespace korva::banco {

namespace {

using E = RegistroEnsaio;
using MembroJson =
    std::variant<QString E::*, std::optional<double> E::*, std::optional<long long> E::*>;
// Ties a JSON key to the record member it fills. The kind of member pointer held in `membro` picks
// the conversion in registro_de_json, so a new field of one of these three kinds needs only a row
// in CAMPOS, and a fourth kind needs a new branch there too.
struct CampoJson {
  const char* chave;
  MembroJson membro;
};
// The save record's keys as the cloud carries them in `result.test`.
const CampoJson CAMPOS[] = {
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

// The summary fields of the element that fill what the test record lacks.
constexpr std::pair<const char*, const char*> RESUMO[] = {
    {"tipo_amostra", "sample_type"},
    {"numero_amostra", "sample_number"},
    {"cliente", "client_name"},
    {"obra", "work_name"},
    {"lote_traco", "batch_name"},
    {"numero_nf", "invoice_number"},
    {"operador", "operator_name"},
    {"data_ensaio", "test_date"},
    {"carga_max_tf", "load_tf"},
    {"forca_max_kn", "force_kn"},
    {"resistencia_mpa", "resistance_mpa"},
    {"taxa_media_mpa_s", "rate_mpa_s"},
    {"status", "status"},
    {"modo_ensaio", "mode"},
};

// A value as text: a string as it is, a number as written, anything else (null included) none.
std::optional<QString> texto(const Json& v) {
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  if (v.is_number_integer()) return QString::number(v.get<long long>());
  // A fraction keeps the JSON library's own spelling, so 30.5 becomes "30.5" whatever the locale.
  if (v.is_number()) return QString::fromStdString(v.dump());
  return std::nullopt;
}

// Whether a summary value may take this one's place. Null, blank text and empty containers count
// as empty; a number never does, so a recorded load of 0 is kept and not overwritten by the
// summary's.
bool vazio(const Json& v) {
  if (v.is_null()) return true;
  if (v.is_string())
    return v.get<std::string>().empty() ||
           QString::fromStdString(v.get<std::string>()).trimmed().isEmpty();
  if (v.is_array() || v.is_object()) return v.empty();
  return false;
}

// Looks up a member without ever inserting or throwing: a missing key, or an `obj` that is no
// object, gives one shared null, so lookups can be chained through absent levels. The reference
// otherwise points into `obj`, which must outlive it; never pass a temporary and keep the result.
const Json& membro(const Json& obj, const char* chave) {
  static const Json NULO;
  if (!obj.is_object()) return NULO;
  const auto it = obj.find(chave);
  return it == obj.end() ? NULO : *it;
}

// Fills a record from the merged test object. A missing or unreadable text or integer leaves the
// member at its default, while a real takes whatever ler_numero returns.
RegistroEnsaio registro_de_json(const Json& teste) {
  RegistroEnsaio r;
  for (const CampoJson& c : CAMPOS) {
    const Json& v = membro(teste, c.chave);
    std::visit(
        [&](auto m) {
          using M = decltype(m);
          if constexpr (std::is_same_v<M, QString E::*>) {
            if (auto t = texto(v)) r.*m = *t;
          } else if constexpr (std::is_same_v<M, std::optional<double> E::*>) {
            r.*m = ler_numero(v);
          } else {
            // Whole-number fields accept fractions and round to the nearest, so an age of 27.6 is
            // stored as 28. The finite check comes first because llround has no defined result for
            // infinity or NaN.
            if (const auto n = ler_numero(v); n && std::isfinite(*n))
              r.*m = static_cast<long long>(std::llround(*n));
          }
        },
        c.membro);
  }
  return r;
}

QString texto_de(const Json& obj, const char* chave) {
  return texto(membro(obj, chave)).value_or(QString()).trimmed();
}

// Elements that are not objects are dropped, but a point lacking one of its values is kept here;
// gravar_ensaio is what leaves incomplete points out of the file.
std::vector<PontoCurva> pontos_de_json(const Json& curva) {
  std::vector<PontoCurva> r;
  if (!curva.is_array()) return r;
  r.reserve(curva.size());
  for (const Json& p : curva) {
    if (!p.is_object()) continue;
    r.push_back({ler_numero(membro(p, "tempo_s")), ler_numero(membro(p, "resistencia_mpa"))});
  }
  return r;
}

// Expects the local type name returned by tipo_amostra_cloud, not the text the cloud sent, since
// the family is chosen by its prefix or exact name. At most one family is filled; none when
// `dados` is not an object.
DadosEspecificos familia_de_json(const QString& tipo, const Json& dados) {
  DadosEspecificos f;
  if (!dados.is_object()) return f;
  if (tipo.startsWith(QStringLiteral("CP")))
    f.cp = corpos_prova::cp_de_json(dados);
  else if (tipo.startsWith(QStringLiteral("Bloco")))
    f.bloco = blocos::bloco_de_json(dados);
  else if (tipo == QStringLiteral("Piso intertravado"))
    f.paver = pavers::paver_de_json(dados);
  return f;
}

// Marks a local row as the cloud's, inside the caller's transaction. Without `origem` the column
// is left untouched: a linked test keeps the origin it was saved with, and only a newly imported
// one is marked CLOUD.
void gravar_colunas_cloud(sql::Conexao& c, long long id, const QString& cloud_id,
                          const QString& atualizado, const std::optional<QString>& origem,
                          const QString& instalacao) {
  if (origem) {
    c.preparar(
         "UPDATE ensaios SET cloud_test_id = ?1, cloud_updated_at = ?2, origem = ?3, "
         "cloud_installation_id = ?4 WHERE id = ?5")
        .vincular_todos(cloud_id, atualizado, *origem, instalacao, id)
        .executar();
  } else {
    c.preparar(
         "UPDATE ensaios SET cloud_test_id = ?1, cloud_updated_at = ?2, "
         "cloud_installation_id = ?3 WHERE id = ?4")
        .vincular_todos(cloud_id, atualizado, instalacao, id)
        .executar();
  }
}

// The local test `id` is the cloud's test: not linked to the cloud yet, and the same type,
// sample number, test date and peak load.
bool eh_o_mesmo_ensaio(sql::Conexao& c, long long id, const RegistroEnsaio& nuvem) {
  sql::Comando sel = c.preparar(
      "SELECT cloud_test_id, tipo_amostra, numero_amostra, data_ensaio, carga_max_tf "
      "FROM ensaios WHERE id = ?1");
  sel.vincular(1, id);
  if (!sel.passo()) return false;
  // A row that already has a cloud identifier belongs to another cloud test, because
  // importar_ensaio_cloud looked for this identifier first and did not find it.
  if (!sel.texto(0).trimmed().isEmpty()) return false;
  if (sel.texto(1).trimmed() != nuvem.tipo_amostra.trimmed()) return false;
  if (sel.texto(2).trimmed() != nuvem.numero_amostra.trimmed()) return false;
  if (sel.texto(3).trimmed() != nuvem.data_ensaio.trimmed()) return false;
  const std::optional<double> carga = sel.real_opt(4);
  // Two tests without a peak load still match; a load on one side only does not.
  if (carga.has_value() != nuvem.carga_max_tf.has_value()) return false;
  // The extra 1e-9 absorbs binary rounding, so 45.67 against 45.68 still counts as 0.01 apart and
  // matches, while 45.69 does not.
  return !carga || std::abs(*carga - *nuvem.carga_max_tf) <= 0.01 + 1e-9;
}

// The local test is the key, so each test remembers one report at most, together with the cloud
// identifier it was made for.
constexpr const char* CRIAR_RELATORIOS = R"(CREATE TABLE IF NOT EXISTS relatorio_cloud (
    ensaio_id INTEGER PRIMARY KEY,
    cloud_test_id TEXT NOT NULL,
    registrado_em TEXT NOT NULL
))";

}  // namespace

QString data_local_cloud(const QString& valor) {
  const QString v = valor.trimmed();
  static const QRegularExpression SO_DATA(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
  // Groups 1 to 3 are the date, 4 and 5 the optional seconds and fraction, and 6 the zone. Adding
  // a group before the zone would shift the index tested below.
  static const QRegularExpression COM_HORA(
      QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})[T ]\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?"
                     "(Z|[+-]\\d{2}:?\\d{2})?$"),
      QRegularExpression::CaseInsensitiveOption);
  auto data = [](int a, int m, int d) -> std::optional<QString> {
    const QDate dt(a, m, d);
    // The patterns check only digits, so 2024-02-30 gets this far; the callers then give back the
    // text as received.
    if (!dt.isValid()) return std::nullopt;
    return dt.toString(QStringLiteral("dd/MM/yyyy"));
  };
  if (const auto m = SO_DATA.match(v); m.hasMatch())
    return data(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt())
        .value_or(valor);
  if (const auto m = COM_HORA.match(v); m.hasMatch()) {
    if (m.captured(6).isEmpty())  // a time of no zone is already the lab's
      return data(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt())
          .value_or(valor);
    QString iso = v;
    // The pattern also accepts a blank as separator and, being case-insensitive, a small "z"; both
    // are put in the standard ISO form before parsing.
    iso.replace(QLatin1Char(' '), QLatin1Char('T'));
    if (iso.endsWith(QLatin1Char('z'))) iso[iso.size() - 1] = QLatin1Char('Z');
    // "+0300" as Qt reads it: "+03:00".
    static const QRegularExpression SEM_DOIS_PONTOS(QStringLiteral("([+-]\\d{2})(\\d{2})$"));
    iso.replace(SEM_DOIS_PONTOS, QStringLiteral("\\1:\\2"));
    // A time that fits the pattern but does not exist, such as 25:00, fails here and falls through
    // to the unchanged text.
    const QDateTime t = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (t.isValid()) return t.toLocalTime().date().toString(QStringLiteral("dd/MM/yyyy"));
  }
  return valor;
}

ImportacaoEnsaioCloud importar_ensaio_cloud(const Json& item,
                                            const QString& installation_id_atual) {
  if (!item.is_object()) throw ErroEnsaioCloud("Ensaio Cloud inválido.");
  const QString cloud_id = texto_de(item, "id");
  if (cloud_id.isEmpty()) throw ErroEnsaioCloud("Ensaio Cloud sem identificação.");
  const QString atualizado = texto_de(item, "updated_at");
  const QString instalacao = texto_de(item, "installation_id");

  sql::Conexao c = conectar();
  // The write lock is taken before the first SELECT, so no other writer can insert the same cloud
  // test between the search for its identifier and the save below.
  sql::Transacao t(c, sql::Transacao::Tipo::Imediata);
  ImportacaoEnsaioCloud r;
  {
    // A test already here gets only the new update time. `novo` and `vinculado` both stay false,
    // which tells the caller that nothing was added.
    sql::Comando sel = c.preparar("SELECT id FROM ensaios WHERE cloud_test_id = ?1");
    sel.vincular(1, cloud_id);
    if (sel.passo()) {
      r.id = sel.inteiro(0);
      c.preparar("UPDATE ensaios SET cloud_updated_at = ?1 WHERE id = ?2")
          .vincular_todos(atualizado, r.id)
          .executar();
      t.confirmar();
      return r;
    }
  }

  const Json& resultado = membro(item, "result");
  // A copy, not a reference, because the summary's values are written into it.
  Json teste = membro(resultado, "test");
  if (!teste.is_object()) teste = Json::object();
  for (const auto& [coluna, resumo] : RESUMO) {
    const Json& dado = membro(item, resumo);
    // The detailed record wins and the summary only fills gaps: with carga_max_tf null and load_tf
    // 45.2 the test gets 45.2, but a carga_max_tf of 44.9 stays.
    if (vazio(membro(teste, coluna)) && !vazio(dado)) teste[coluna] = dado;
  }
  // Comes after the summary, whose own status takes precedence over this default.
  if (vazio(membro(teste, "status"))) teste["status"] = "FINALIZADO";

  RegistroSalvar dados;
  dados.ensaio = registro_de_json(teste);
  // The dates must be converted before eh_o_mesmo_ensaio runs, since it compares the test date as
  // text with the local dd/mm/yyyy.
  dados.ensaio.data_ensaio = data_local_cloud(dados.ensaio.data_ensaio);
  if (!dados.ensaio.data_moldagem.isEmpty())
    dados.ensaio.data_moldagem = data_local_cloud(dados.ensaio.data_moldagem);
  // Kept before the type is translated, so the warning can quote the cloud's own wording.
  r.tipo_recebido = dados.ensaio.tipo_amostra;
  const std::optional<QString> tipo =
      tipo_amostra_cloud(dados.ensaio.tipo_amostra, texto_de(item, "sample_subtype"));
  if (!tipo) {
    r.ignorado = true;
    return r;  // nothing written; the transaction rolls back empty
  }
  dados.ensaio.tipo_amostra = *tipo;

  // A test saved here: it takes the cloud's identifier only when it is that very test.
  if (!installation_id_atual.isEmpty() && instalacao == installation_id_atual) {
    bool ok = false;
    // Text that is no whole number leaves `ok` false, and the test is then imported as a new one.
    // The same happens when the named local test turns out to be a different one.
    const long long local = texto_de(item, "local_test_id").toLongLong(&ok);
    if (ok && local > 0 && eh_o_mesmo_ensaio(c, local, dados.ensaio)) {
      gravar_colunas_cloud(c, local, cloud_id, atualizado, std::nullopt, instalacao);
      t.confirmar();
      r.id = local;
      r.vinculado = true;
      return r;
    }
  }

  dados.especificos = familia_de_json(*tipo, membro(resultado, "specific_data"));
  // The curve is looked for beside the test record first and inside it second; with neither, the
  // test is saved without points.
  const Json& curva = membro(resultado, "curve");
  const std::vector<PontoCurva> pontos =
      pontos_de_json(curva.is_array() ? curva : membro(teste, "curve"));
  // Must use this connection: the steps below write to the new row, which no other connection can
  // see before the commit, and another connection's write would wait on this transaction's lock.
  r.id = gravar_ensaio(c, dados, pontos);
  gravar_colunas_cloud(c, r.id, cloud_id, atualizado, QStringLiteral("CLOUD"), instalacao);

  const Json& equipamento = membro(resultado, "equipment");
  if (equipamento.is_object() && !equipamento.empty())
    rastreabilidade_equipamento::registrar_snapshot_ensaio(c, r.id, equipamento);

  const Json& controle = membro(resultado, "control_data");
  // Only the JSON boolean true counts; a 1 or the text "true" registers no specimen.
  if (controle.is_object() && membro(controle, "controle_estatistico") == Json(true)) {
    const QString amostragem = texto_de(controle, "tipo_amostragem");
    const QString condicao = texto_de(controle, "condicao_preparo");
    controle_cp::registrar_exemplar(c, r.id, texto_de(controle, "numero_exemplar"),
                                    amostragem.isEmpty() ? QStringLiteral("Parcial") : amostragem,
                                    condicao.isEmpty() ? QStringLiteral("A") : condicao);
  }
  // Until this line nothing is visible to other connections, and an exception from any step above
  // undoes the test together with its curve and cloud columns.
  t.confirmar();
  r.novo = true;
  return r;
}

// Both identifiers must match, so a local id that now belongs to a different cloud test does not
// count as reported. A file without the table simply has no report registered; the query does not
// create it.
bool relatorio_cloud_registrado(long long ensaio_id, const QString& cloud_test_id) {
  sql::Conexao c = conectar();
  if (!c.tabela_existe(QStringLiteral("relatorio_cloud"))) return false;
  sql::Comando sel =
      c.preparar("SELECT 1 FROM relatorio_cloud WHERE ensaio_id = ?1 AND cloud_test_id = ?2");
  sel.vincular_todos(ensaio_id, cloud_test_id.trimmed());
  return sel.passo();
}

// Creates the table on first use. Registering again replaces the test's row, with a new time and
// possibly another cloud identifier. The identifier is trimmed here as in the lookup, or the two
// would not meet.
void registrar_relatorio_cloud(long long ensaio_id, const QString& cloud_test_id) {
  sql::Conexao c = conectar();
  c.executar(CRIAR_RELATORIOS);
  c.preparar(
       "INSERT OR REPLACE INTO relatorio_cloud (ensaio_id, cloud_test_id, registrado_em) "
       "VALUES (?1, ?2, ?3)")
      .vincular_todos(ensaio_id, cloud_test_id.trimmed(), agora_iso_local())
      .executar();
}

}  // namespace korva::banco
