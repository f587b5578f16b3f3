/*
 * Judges comparison points between a reference load and the N1500 reading, and keeps the record of
 * each calibration procedure in a JSON list. Points get their errors and class in criar_ponto,
 * montar_registro gathers points and events into one record, and registrar_procedimento appends it
 * to the list and then updates the equipment configuration. Those two writes belong together: when
 * the second throws ErroConfiguracao, the first is undone. Reading tells a missing list, which
 * counts as empty, from an unreadable one, which is set aside as a copy before a new list takes
 * its place. The replaceable clock is the only state held between calls.
 */
#include "settings/calibracao_n1500.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <array>
#include <cmath>

#include "base/caminhos.h"
#include "base/causas_erro.h"
#include "base/data_hora.h"
#include "base/formato.h"
#include "base/numeros.h"

namespace korva::calibracao_n1500 {

namespace {

// One clock serves agora and definir_relogio, so a replaced clock also supplies the time given to
// preservar_arquivo_corrompido.
RelogioSubstituivel& relogio() {
  static RelogioSubstituivel r;
  return r;
}

// A record is a few kilobytes and one is added per calibration: years of them stay far below
// this; a file beyond it is not this program's and is kept aside rather than parsed.
constexpr qint64 TAMANHO_MAXIMO_REGISTROS = 64LL * 1024 * 1024;

// The limits of the relative indication error of each class, best first.
struct LimiteClasse {
  double limite_pct;
  const char* classe;
};
// The order carries meaning: classe_iso7500 takes the first limit that fits, and gravidade_classe
// uses the position as the rank. A new class must go in at its place by limit.
constexpr std::array<LimiteClasse, 4> CLASSES{{{0.5, "0,5"}, {1.0, "1"}, {2.0, "2"}, {3.0, "3"}}};
constexpr const char* FORA_DE_CLASSE = "fora de classe";
// A relative error printed as 0,500% belongs to class 0,5: the division leaves a few ulps.
constexpr double FOLGA_LIMITE = 1e-9;

// Anything that is not an object gives no number instead of an error, so a malformed point in a
// hand-edited file is passed over.
std::optional<double> numero(const Json& j, const char* chave) {
  if (!j.is_object() || !j.contains(chave)) return std::nullopt;
  return ler_numero(j[chave]);
}

QString texto_sinal(double valor, const QString& sufixo) {
  QString t = formatar_virgula(valor, 3);
  // A value such as -0.0004 rounds to a zero with a minus sign. It is made a plain zero before the
  // sign test, so it ends as "+0,000".
  if (t == QStringLiteral("-0,000")) t = QStringLiteral("0,000");
  if (!t.startsWith(QLatin1Char('-'))) t.prepend(QLatin1Char('+'));
  return t + sufixo;
}

// What a file held before it was written: its bytes, or that there was none.
struct ConteudoAnterior {
  // Tells a file that was not there from an empty one: restaurar removes the first and writes back
  // the second with no bytes.
  bool existia = false;
  QByteArray bytes;
};

std::optional<ConteudoAnterior> guardar(const QString& caminho) {
  ConteudoAnterior c;
  QFile f(caminho);
  c.existia = QFileInfo(caminho).isFile();
  if (!c.existia) return c;
  // No result means the file is there but cannot be opened, so it could not be put back later; the
  // caller stops before changing anything.
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  c.bytes = f.readAll();
  return c;
}

// Puts a file back as it was; the bytes go through the same temporary-file-and-rename as any
// write, so a failure here leaves the newer content whole.
bool restaurar(const QString& caminho, const ConteudoAnterior& c) {
  // Going back to "no file" means removing the one written since, and a file already gone counts
  // as success.
  if (!c.existia) return !QFileInfo(caminho).isFile() || QFile::remove(caminho);
  QSaveFile f(caminho);
  if (!f.open(QIODevice::WriteOnly)) return false;
  if (f.write(c.bytes) != c.bytes.size() || !f.flush()) {
    f.cancelWriting();
    return false;
  }
  return f.commit();
}

QString nome_arquivo(const QString& caminho) { return QFileInfo(caminho).fileName(); }

}  // namespace

QString caminho_registros() { return caminhos::PASTA_DADOS() + QLatin1Char('/') + ARQUIVO; }

QDateTime agora() { return relogio().agora(); }
void definir_relogio(std::function<QDateTime()> r) { relogio().definir(std::move(r)); }

// ---- references ----

double referencia_salva(const Json& config, const char* chave, double padrao) {
  const std::optional<double> v = numero(config, chave);
  // A stored zero is taken as not set, so it gives the default just as a missing or unreadable
  // value does.
  return v && *v != 0.0 ? *v : padrao;
}

std::optional<double> ler_referencia(const QString& texto) { return ler_numero(texto); }

ValidacaoReferencias validar_referencias(const QString& acall, const QString& acalh) {
  const std::optional<double> baixa = ler_referencia(acall);
  const std::optional<double> alta = ler_referencia(acalh);
  if (!baixa || !alta)
    return {std::nullopt, QStringLiteral("Informe valores numéricos válidos para ACALL e ACALH.")};
  // Equal references are refused as well: 10 and 10 leave no span between the two points. Written
  // as a negation, the test also refuses a NaN.
  if (!(*alta > *baixa)) return {std::nullopt, QStringLiteral("ACALH deve ser maior que ACALL.")};
  return {Referencias{*baixa, *alta}, {}};
}

// ---- texts ----

QString texto_referencia(double valor) { return formatar_virgula(valor, 2); }
QString texto_carga(double valor) { return formatar_virgula(valor, 3); }
QString texto_erro(double valor) { return texto_sinal(valor, {}); }
// The dash stands for a percentage that could not be computed, which is not the same as an error
// of zero.
QString texto_erro_pct(std::optional<double> valor) {
  return valor ? texto_sinal(*valor, QStringLiteral("%")) : QStringLiteral("-");
}

// ---- comparison points ----

std::optional<QString> classe_iso7500(std::optional<double> erro_pct) {
  // An error that is missing or not finite gets no class at all, rather than being called out of
  // class.
  if (!erro_pct || !std::isfinite(*erro_pct)) return std::nullopt;
  // Only the size counts and each limit belongs to its class: -0.5 gives "0,5", 0.8 gives "1" and
  // 3.2 is past the last limit.
  const double a = std::abs(*erro_pct);
  for (const LimiteClasse& c : CLASSES)
    if (a <= c.limite_pct + FOLGA_LIMITE) return QString::fromUtf8(c.classe);
  return QString::fromUtf8(FORA_DE_CLASSE);
}

// Ranks run from 0 for "0,5" to 3 for "3", then 4 for out of class; a text that is none of these
// gives -1, below all of them.
int gravidade_classe(const QString& classe) {
  for (std::size_t i = 0; i < CLASSES.size(); ++i)
    if (classe == QString::fromUtf8(CLASSES[i].classe)) return int(i);
  if (classe == QString::fromUtf8(FORA_DE_CLASSE)) return int(CLASSES.size());
  return -1;
}

std::optional<double> erro_percentual(double padrao_tf, double n1500_tf) {
  // Close to zero the division would turn a tiny difference into a huge percentage, so no relative
  // error is given.
  if (std::abs(padrao_tf) < PADRAO_MINIMO) return std::nullopt;
  // A reference of 10 and a reading of 10.05 give +0.5. With negative loads, -10 and -10.05 also
  // give +0.5: the sign tells whether the reading is larger in size than the reference.
  return (n1500_tf - padrao_tf) / padrao_tf * 100.0;
}

Json criar_ponto(int numero_ponto, const QString& data_hora, double padrao_tf, double n1500_tf) {
  const std::optional<double> pct = erro_percentual(padrao_tf, n1500_tf);
  const std::optional<QString> classe = classe_iso7500(pct);
  Json p = Json::object();
  p["numero"] = numero_ponto;
  p["data_hora"] = data_hora.toStdString();
  p["padrao_tf"] = padrao_tf;
  p["n1500_tf"] = n1500_tf;
  p["erro_tf"] = n1500_tf - padrao_tf;
  // A point too close to zero keeps its absolute error, with null for both the percentage and the
  // class.
  p["erro_pct"] = pct ? Json(*pct) : Json(nullptr);
  p["classe_iso7500"] = classe ? Json(classe->toStdString()) : Json(nullptr);
  return p;
}

// Points with errors of 0.3, -1.4 and null are judged "0,5", "2" and not at all, so the answer is
// "2". No result means that no point could be judged, not that all were good.
std::optional<QString> pior_classe(const Json& pontos) {
  std::optional<QString> pior;
  if (!pontos.is_array()) return pior;
  for (const Json& p : pontos) {
    // Judged again from the stored error, so a hand-edited class cannot make a point look better.
    const std::optional<QString> c = classe_iso7500(numero(p, "erro_pct"));
    if (c && (!pior || gravidade_classe(*c) > gravidade_classe(*pior))) pior = c;
  }
  return pior;
}

QString resumo_verificacao(const Json& pontos) {
  if (!pontos.is_array() || pontos.empty()) return QStringLiteral("Nenhuma comparação capturada.");
  double maior = 0.0;
  // Stays empty until a point has a percentage, so the summary shows a dash instead of 0% when
  // none does. The absolute maximum can start at zero, as it compares sizes only.
  std::optional<double> maior_pct;
  for (const Json& p : pontos) {
    if (const std::optional<double> e = numero(p, "erro_tf")) maior = std::max(maior, std::abs(*e));
    if (const std::optional<double> e = numero(p, "erro_pct"))
      maior_pct = std::max(maior_pct.value_or(0.0), std::abs(*e));
  }
  return QStringLiteral(
             "Pontos: %1  ·  Maior diferença absoluta: %2 tf  ·  Maior diferença "
             "relativa: %3")
      .arg(QString::number(pontos.size()), formatar_virgula(maior, 3),
           maior_pct ? formatar_virgula(*maior_pct, 3) + QStringLiteral("%") : QStringLiteral("-"));
}

// ---- events and the record ----

Json criar_evento(const QString& evento, const QString& data_hora, std::optional<double> pv_tf,
                  const Json& extras) {
  Json e = Json::object();
  e["evento"] = evento.toStdString();
  e["data_hora"] = data_hora.toStdString();
  e["pv_n1500_tf"] = pv_tf ? Json(*pv_tf) : Json(nullptr);
  // The extras are copied last, so one named like a field above replaces it.
  if (extras.is_object())
    for (const auto& [chave, valor] : extras.items()) e[chave] = valor;
  return e;
}

Json resumo_config_equipamento(const Json& config) {
  Json r = Json::object();
  // All five keys are written, with null for those the configuration lacks, so each record has the
  // same shape.
  for (const char* chave : {"identificacao", "capacidade_tf", "in_type", "in_lol", "in_kil"})
    r[chave] = config.is_object() && config.contains(chave) ? config[chave] : Json(nullptr);
  // Only a missing key becomes 2; a null stored under it is copied as null.
  r["casas_decimais"] =
      config.is_object() && config.contains("casas_decimais") ? config["casas_decimais"] : Json(2);
  return r;
}

Json montar_registro(const DadosRegistro& d) {
  Json r = Json::object();
  r["tipo"] = TIPO_REGISTRO;
  r["inicio"] = d.inicio.toStdString();
  r["fim"] = d.fim.toStdString();
  r["acall_tf"] = d.acall_tf;
  r["acalh_tf"] = d.acalh_tf;
  r["responsavel"] = d.responsavel.trimmed().toStdString();
  r["porta"] = d.porta.toStdString();
  r["config_equipamento"] = resumo_config_equipamento(d.config_equipamento);
  // Anything but a list becomes an empty one, so a record built here always has both lists for its
  // readers to walk.
  r["eventos"] = d.eventos.is_array() ? d.eventos : Json::array();
  r["verificacao"] = d.verificacao.is_array() ? d.verificacao : Json::array();
  r["observacao"] = OBSERVACAO;
  return r;
}

// ---- the records file ----

LeituraRegistros ler_registros(const QString& caminho) {
  LeituraRegistros r;
  const QFileInfo info(caminho);
  r.existe = info.exists();
  // A missing file is an empty list with existe false. On the error returns below lista stays
  // unset, and that is how callers recognize an unreadable file.
  if (!r.existe) {
    r.lista = Json::array();
    return r;
  }
  QFile f(caminho);
  if (!info.isFile()) {
    r.erro = QStringLiteral("não é um arquivo comum");
    return r;
  }
  if (!f.open(QIODevice::ReadOnly)) {
    r.erro = QStringLiteral("não foi possível abri-lo: %1").arg(causa_arquivo(f));
    registrar_detalhe(QStringLiteral("leitura de %1").arg(caminho), f.errorString());
    return r;
  }
  // One byte more than the limit is enough to know the file is too large, without loading the rest
  // of it.
  const QByteArray bruto = f.read(TAMANHO_MAXIMO_REGISTROS + 1);
  if (bruto.size() > TAMANHO_MAXIMO_REGISTROS) {
    // The shift turns bytes into MiB: 67108864 >> 20 is 64.
    r.erro = QStringLiteral("o arquivo passa de %1 MiB").arg(TAMANHO_MAXIMO_REGISTROS >> 20);
    return r;
  }
  Json j;
  // Bad syntax gives a discarded value without throwing, but the exception from the depth callback
  // still comes out of parse. The catch turns it into the same discarded value, so both end in one
  // message.
  try {
    // The parser's own depth is bounded by the callback: a record is a few levels deep.
    j = Json::parse(
        bruto.constBegin(), bruto.constEnd(),
        [](int profundidade, Json::parse_event_t, Json&) {
          if (profundidade > PROFUNDIDADE_MAXIMA_JSON) throw std::runtime_error("profundidade");
          return true;
        },
        /*allow_exceptions=*/false);
  } catch (...) {
    j = Json(Json::value_t::discarded);
  }
  if (j.is_discarded()) {
    r.erro = QStringLiteral("o conteúdo não é JSON válido");
    return r;
  }
  if (!j.is_array()) {
    r.erro = QStringLiteral("o conteúdo não é uma lista JSON");
    return r;
  }
  r.lista = std::move(j);
  return r;
}

std::optional<ArquivoIlegivel> registros_ilegiveis(const QString& caminho) {
  const LeituraRegistros l = ler_registros(caminho);
  if (!l.existe || l.lista) return std::nullopt;
  return ArquivoIlegivel{caminho, l.erro};
}

// An unreadable file looks empty here, so this result suits display only. Writing it back would
// lose the history, which is why anexar_registro works from ler_registros.
Json carregar_registros(const QString& caminho) {
  LeituraRegistros l = ler_registros(caminho);
  return l.lista ? std::move(*l.lista) : Json::array();
}

std::optional<QString> pior_classe_ultimo_procedimento(const QString& caminho) {
  const Json registros = carregar_registros(caminho);
  // Records are appended at the end, so the walk starts from the newest. The first one with a
  // verification decides, even if none of its points has a class: an older result is not shown in
  // its place.
  for (auto it = registros.rbegin(); it != registros.rend(); ++it)
    if (it->is_object() && it->contains("verificacao")) return pior_classe((*it)["verificacao"]);
  return std::nullopt;
}

ResultadoAnexo anexar_registro(const Json& registro, const QString& caminho) {
  LeituraRegistros leitura = ler_registros(caminho);
  ResultadoAnexo r;
  // A missing file also comes through here, with its empty list, so only an unreadable one is set
  // aside.
  if (leitura.lista) {
    r.registros = std::move(*leitura.lista);
  } else {
    // Kept whole beside the new list: the history it held is the laboratory's, not ours to drop.
    const std::optional<QString> copia = preservar_arquivo_corrompido(caminho, agora());
    if (!copia)
      throw ErroRegistroCalibracao(
          QStringLiteral("O arquivo %1 existe, mas não pode ser lido como lista de registros (%2), "
                         "e não foi possível preservá-lo em uma cópia. Nada foi gravado.")
              .arg(nome_arquivo(caminho), leitura.erro)
              .toStdString());
    r.copia_preservada = *copia;
    r.registros = Json::array();
  }
  r.registros.push_back(registro);
  if (!gravar_json_atomico(caminho, r.registros, 2)) {
    // The copy was made for this write alone, so it goes when the write fails.
    if (!r.copia_preservada.isEmpty()) QFile::remove(r.copia_preservada);
    throw ErroRegistroCalibracao(
        QStringLiteral("não foi possível gravar %1").arg(nome_arquivo(caminho)).toStdString());
  }
  return r;
}

ResultadoRegistro registrar_procedimento(const Json& registro, const QDate& data_fim,
                                         const CaminhosRegistro& c) {
  namespace ce = configuracao_equipamento;
  // Saving over a configuration that cannot be read would put the defaults in place of the
  // laboratory's parameters.
  const LeituraJson leitura_config = ler_arquivo_json(c.configuracao);
  // Checked before the list is touched, so this refusal leaves nothing to undo. A missing
  // configuration is allowed through.
  if (leitura_config.existe && !leitura_config.objeto)
    throw ErroRegistroCalibracao(QStringLiteral("o arquivo %1 não pode ser lido (%2)")
                                     .arg(nome_arquivo(c.configuracao), leitura_config.erro)
                                     .toStdString());
  // Taken before the append and as raw bytes, so even a list that could not be parsed can be put
  // back exactly.
  const std::optional<ConteudoAnterior> anterior = guardar(c.registros);
  if (!anterior)
    throw ErroRegistroCalibracao(
        QStringLiteral("não foi possível ler %1").arg(nome_arquivo(c.registros)).toStdString());

  ResultadoRegistro r;
  const ResultadoAnexo anexo = anexar_registro(registro, c.registros);
  r.registros = anexo.registros;
  r.copia_preservada = anexo.copia_preservada;

  try {
    Json config = ce::carregar_configuracao(c.configuracao, c.comunicacao);
    // The record's names end in _tf and the configuration's do not. Only these four fields change;
    // the rest is saved as it was loaded. A key missing from the record falls back to its default.
    config["acall"] = registro.value("acall_tf", ACALL_PADRAO);
    config["acalh"] = registro.value("acalh_tf", ACALH_PADRAO);
    config["responsavel"] = registro.value("responsavel", std::string());
    config["ultima_calibracao"] = data_fim.toString(QStringLiteral("dd/MM/yyyy")).toStdString();
    // The link's decimal places stay as they are: they are the indicator's, not the assistant's.
    r.config_salva = ce::salvar_configuracao(config, ce::CasasNaComunicacao::Manter, c.configuracao,
                                             c.comunicacao);
  } catch (const ce::ErroConfiguracao& e) {
    // The record goes with the configuration: a retry must not record the procedure twice.
    restaurar(c.registros, *anterior);
    if (!anexo.copia_preservada.isEmpty()) QFile::remove(anexo.copia_preservada);
    // Thrown only after the list has been put back, and as the same type as the other refusals, so
    // the caller handles one kind of error.
    throw ErroRegistroCalibracao(e.what());
  }
  return r;
}

}  // namespace korva::calibracao_n1500
