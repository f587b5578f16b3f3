/*
 * Turns saved tests into CSV text: one line per test in a single file, or one file of curve points
 * per test. Both exports append fields straight into the buffer of an ArquivoCsv, which flushes at
 * line ends and replaces the target only when confirmed. The summary export runs one prepared
 * query again for each id and computes the verification code of tests that have an issued report.
 * The column order is shared by the header list, the SELECT and the reading loop, so a change to
 * one must be made in the other two.
 */
#include "reports/exportacao_csv.h"

#include <QDir>
#include <QSaveFile>
#include <QStringList>
#include <charconv>
#include <string_view>

#include "base/unidades.h"
#include "reports/laudo_autenticacao.h"
#include "reports/laudo_elementos.h"
#include "reports/laudo_formato.h"
#include "reports/laudo_individual.h"
#include "storage/banco.h"
#include "storage/rastreabilidade_equipamento.h"

namespace korva::exportacao_csv {

namespace {

constexpr char SEP = ';';
constexpr std::size_t PASSO_PROGRESSO = 250;
constexpr std::size_t PASSO_PROGRESSO_CURVAS = 10;
// Checked at line ends, so the buffer can pass this size by part of a line; the constructor
// reserves a little extra for that.
constexpr qsizetype LIMITE_BUFFER = 256 * 1024;

bool inicio_de_formula(QChar c) {
  return c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') ||
         c == QLatin1Char('@');
}

// Null and empty differ: null appends nothing, while an empty text appends a pair of quotes. For
// example =A "x" becomes "'=A ""x""", with the apostrophe inside the quotes. Doubling quotes byte
// by byte works because in UTF-8 the quote's byte cannot occur inside a multi-byte character.
void anexar_texto(QByteArray& saida, const QString& valor) {
  if (valor.isNull()) return;
  saida += '"';
  if (!valor.isEmpty() && inicio_de_formula(valor.front())) saida += '\'';
  const QByteArray utf8 = valor.toUtf8();
  for (char c : utf8) {
    if (c == '"') saida += '"';
    saida += c;
  }
  saida += '"';
}

// Shortest round-trip digits without an exponent, with the point swapped for a comma: 12.5 gives
// 12,5. A value whose fixed notation does not fit the 64 characters leaves the field empty.
void anexar_numero(QByteArray& saida, std::optional<double> valor) {
  if (!valor) return;
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, *valor, std::chars_format::fixed);
  if (r.ec != std::errc()) return;
  for (char* c = buf; c != r.ptr; ++c) saida += (*c == '.') ? ',' : *c;
}

// One CSV file in progress. Callers append to the buffer from linha(), close lines with
// fim_linha() and end with confirmar(). If the object is destroyed before that, as when an
// exception passes through, QSaveFile discards the temporary file and an existing target stays as
// it was.
class ArquivoCsv {
 public:
  explicit ArquivoCsv(const QString& caminho) : arquivo_(caminho) {
    if (!arquivo_.open(QIODevice::WriteOnly))
      throw ErroExportacao(QStringLiteral("Não foi possível criar o arquivo \"%1\": %2")
                               .arg(QDir::toNativeSeparators(caminho), arquivo_.errorString())
                               .toStdString());
    buffer_.reserve(LIMITE_BUFFER + 4096);
    buffer_ += "\xEF\xBB\xBF";
  }
  // The reference remains valid across flushes, because descarregar() empties this same member
  // instead of replacing it; callers take it once per file.
  QByteArray& linha() { return buffer_; }
  void fim_linha() {
    buffer_ += "\r\n";
    if (buffer_.size() >= LIMITE_BUFFER) descarregar();
  }
  // The rest of the buffer must be flushed before the commit, or the last lines would be lost.
  void confirmar() {
    descarregar();
    if (!arquivo_.commit())
      throw ErroExportacao(
          QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2")
              .arg(QDir::toNativeSeparators(arquivo_.fileName()), arquivo_.errorString())
              .toStdString());
  }
  void cancelar() { arquivo_.cancelWriting(); }

 private:
  void descarregar() {
    if (arquivo_.write(buffer_) != buffer_.size()) {
      // QSaveFile keeps the error and commit() reports it.
    }
    buffer_.clear();
  }
  QSaveFile arquivo_;
  QByteArray buffer_;
};

// These 32 titles follow the order in which exportar_ensaios writes its fields: the id, 8 texts,
// 15 numbers, 5 texts, then the report number, the code and the remarks.
const char* const CABECALHO[] = {
    "ID",
    "Tipo de amostra",
    "Nº da amostra",
    "Cliente",
    "Obra",
    "Lote/traço",
    "Nº da NF",
    "Data de moldagem",
    "Data do ensaio",
    "Idade (dias)",
    "Resistência especificada (MPa)",
    "Área (dm²)",
    "Diâmetro (mm)",
    "Altura (mm)",
    "Comprimento (mm)",
    "Largura (mm)",
    "Espessura (mm)",
    "Carga máxima (tf)",
    "Força máxima (kN)",
    "Resistência (MPa)",
    "Taxa média (MPa/s)",
    "Tempo na faixa (%)",
    "Taxa mínima de referência (MPa/s)",
    "Taxa máxima de referência (MPa/s)",
    "Referência da taxa",
    "Status",
    "Operador",
    "Modo",
    "Salvo em",
    "Nº do laudo",
    "Código de verificação",
    "Observações",
};

// The mean dimensions come from the test's family row (cylinder, block or paving block).
QByteArray selecao(sql::Conexao& c) {
  // A table the database does not have yields a literal NULL in place of its column, so the column
  // positions read later by number do not move.
  const auto coluna = [&c](const char* tabela, const char* coluna) {
    return c.tabela_existe(QString::fromLatin1(tabela)) ? QByteArray(tabela) + '.' + coluna
                                                        : QByteArray("NULL");
  };
  // A left join keeps a test that has no row in the family table; an inner join would drop it from
  // the export.
  const auto junta = [&c](const char* tabela) {
    return c.tabela_existe(QString::fromLatin1(tabela))
               ? QByteArray(" LEFT JOIN ") + tabela + " ON " + tabela + ".ensaio_id = ensaios.id"
               : QByteArray();
  };
  // COALESCE lets the families share a column: the height is the cylinder's measured height, or
  // the block's mean height when that is NULL. The remarks, report number and report time come
  // last, at positions 29, 30 and 31.
  return "SELECT ensaios.id, tipo_amostra, numero_amostra, cliente, obra, lote_traco, numero_nf, "
         "data_moldagem, data_ensaio, idade_dias, resistencia_especificada, area_dm2, " +
         coluna("ensaio_cp", "diametro_medio_mm") + ", COALESCE(" +
         coluna("ensaio_cp", "altura_medida_mm") + ", " +
         coluna("ensaio_bloco", "altura_media_mm") + "), COALESCE(" +
         coluna("ensaio_bloco", "comprimento_medio_mm") + ", " +
         coluna("ensaio_paver", "comprimento_medio_mm") + "), COALESCE(" +
         coluna("ensaio_bloco", "largura_media_mm") + ", " +
         coluna("ensaio_paver", "largura_media_mm") + "), " +
         coluna("ensaio_paver", "espessura_media_mm") +
         ", carga_max_tf, forca_max_kn, resistencia_mpa, taxa_media_mpa_s, "
         "percentual_tempo_faixa, taxa_min_referencia, taxa_max_referencia, referencia_taxa, "
         "status, operador, modo_ensaio, ensaios.criado_em, ensaios.observacoes, " +
         coluna("relatorios_emitidos", "numero_relatorio") + ", " +
         coluna("relatorios_emitidos", "criado_em") + " FROM ensaios" + junta("ensaio_cp") +
         junta("ensaio_bloco") + junta("ensaio_paver") +
         // The individual report's key is "{kind}:{id}" (?2 holds "{kind}:").
         (c.tabela_existe(QStringLiteral("relatorios_emitidos"))
              ? QByteArray(" LEFT JOIN relatorios_emitidos ON "
                           "relatorios_emitidos.chave_documento = ?2 || ensaios.id")
              : QByteArray()) +
         " WHERE ensaios.id = ?1";
}

}  // namespace

QString campo_texto(const QString& valor) {
  // Uses the same writer as the test lines, so other exports that build strings quote their texts
  // identically.
  QByteArray b;
  anexar_texto(b, valor);
  return QString::fromUtf8(b);
}

QString campo_numero(std::optional<double> valor) {
  QByteArray b;
  anexar_numero(b, valor);
  return QString::fromLatin1(b);
}

// Ids absent from the database produce no line and are not counted, so the result can be smaller
// than ids.size().
std::optional<std::size_t> exportar_ensaios(const QString& caminho,
                                            const std::vector<long long>& ids,
                                            const Progresso& progresso) {
  sql::Conexao c = banco::conectar();
  sql::Comando sel = c.preparar(selecao(c).toStdString());
  // Must test the same table as selecao() does: the statement has a second parameter only when
  // that table exists.
  const bool tem_registro = c.tabela_existe(QStringLiteral("relatorios_emitidos"));
  const QString chave_individual = laudo::TIPO_INDIVIDUAL + QLatin1Char(':');
  std::optional<Json> emissor;  // read once, and only when some test has a report
  rastreabilidade_equipamento::LeitorEquipamentos equipamentos(c);
  auto equipamento = [&](long long id) -> std::optional<Json> { return equipamentos.buscar(id); };
  // One read of the whole file: every row from the same moment, and the file's lock taken once
  // instead of once per test. Nothing below opens another connection.
  sql::Transacao leitura(c, sql::Transacao::Tipo::Adiada);

  ArquivoCsv arquivo(caminho);
  QByteArray& b = arquivo.linha();
  bool primeiro = true;
  for (const char* titulo : CABECALHO) {
    if (!primeiro) b += SEP;
    primeiro = false;
    anexar_texto(b, QString::fromUtf8(titulo));
  }
  arquivo.fim_linha();

  std::size_t escritas = 0;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    // Asked at positions 0, 250, 500 and so on: with 600 ids that makes three calls here, plus the
    // closing one after the loop.
    if (progresso && i % PASSO_PROGRESSO == 0 && !progresso(i, ids.size())) {
      arquivo.cancelar();
      return std::nullopt;
    }
    // The skip below leaves the statement stepped, so it is reset here before new values are
    // bound.
    sel.reiniciar();
    sel.vincular(1, ids[i]);
    if (tem_registro) sel.vincular(2, chave_individual);
    // Nothing has been appended for this id yet, so skipping it leaves no partial line.
    if (!sel.passo()) continue;
    // Both lambdas advance this one counter, so fields must be requested in SELECT order. The
    // separator goes before a field, which keeps the first one from starting with it.
    int col = 0;
    auto texto = [&] {
      if (col > 0) b += SEP;
      anexar_texto(b, sel.texto(col++));
    };
    auto numero = [&] {
      if (col > 0) b += SEP;
      anexar_numero(b, sel.real_opt(col++));
    };
    numero();  // id
    // Positions 1 to 8 are texts, 9 to 23 numbers and 24 to 28 texts.
    for (int k = 0; k < 8; ++k) texto();
    for (int k = 0; k < 15; ++k) numero();
    for (int k = 0; k < 5; ++k) texto();

    b += SEP;
    // Copied out before the statement is reset, since the row can no longer be read after that.
    // The remarks come before the report columns in the query but go last in the line.
    const QString amostra = sel.texto(2);
    const QString observacoes = sel.texto(29);
    const bool tem_laudo = !sel.nulo(30);
    registro_relatorios::RegistroRelatorio r;
    if (tem_laudo) {
      r.numero_relatorio = sel.texto(30);
      r.criado_em = sel.texto(31);
    }
    // Done with the row before anything else reads the file (a legacy test's equipment comes from
    // the profile, through a connection of its own); the next test's row is read with the same
    // statement.
    sel.reiniciar();
    // Both stay null for a test without an issued report, which gives two empty fields without
    // quotes.
    QString numero_laudo, codigo;
    if (tem_laudo) {
      numero_laudo = r.numero_relatorio;
      if (!emissor) emissor = laudo::carregar_dados_emissor();
      codigo = laudo::gerar_codigo_verificacao(r, laudo::TIPO_INDIVIDUAL, *emissor,
                                               QStringList{amostra}, equipamento(ids[i]))
                   .codigo;
    }
    anexar_texto(b, numero_laudo);
    b += SEP;
    anexar_texto(b, codigo);
    b += SEP;
    anexar_texto(b, observacoes);
    arquivo.fim_linha();
    ++escritas;
  }
  // The closing call reports the full count and can still cancel, because the target has not been
  // replaced yet.
  if (progresso && !progresso(ids.size(), ids.size())) {
    arquivo.cancelar();
    return std::nullopt;
  }
  arquivo.confirmar();
  leitura.confirmar();
  return escritas;
}

// The result can be shorter than `ids`: a test that is missing or has no points is skipped without
// a file.
std::vector<QString> exportar_curvas(const QString& pasta, const std::vector<long long>& ids,
                                     const Progresso& progresso, bool* cancelado) {
  if (cancelado) *cancelado = false;
  if (!QDir().mkpath(pasta))
    throw ErroExportacao(QStringLiteral("Não foi possível criar a pasta \"%1\".")
                             .arg(QDir::toNativeSeparators(pasta))
                             .toStdString());
  std::vector<QString> feitos;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    // A curve file is far larger than a line, so the operator is asked more often.
    if (progresso && i % PASSO_PROGRESSO_CURVAS == 0 && !progresso(i, ids.size())) {
      if (cancelado) *cancelado = true;
      return feitos;
    }
    const long long id = ids[i];
    const std::optional<RegistroEnsaio> e = banco::buscar_ensaio(id);
    if (!e) continue;
    const std::vector<PontoCurva> pontos = banco::buscar_pontos_ensaio(id);
    if (pontos.empty()) continue;
    // The id keeps two tests of the same sample number apart.
    const QString caminho = pasta + QStringLiteral("/curva_%1_%2.csv")
                                        .arg(id)
                                        .arg(laudo::parte_nome_arquivo(e->numero_amostra));
    // A new object per test means each file is committed by itself; an error in a later one leaves
    // the earlier files in place.
    ArquivoCsv arquivo(caminho);
    QByteArray& b = arquivo.linha();
    anexar_texto(b, QStringLiteral("Tempo (s)"));
    b += SEP;
    anexar_texto(b, QStringLiteral("Carga (tf)"));
    b += SEP;
    anexar_texto(b, QStringLiteral("Tensão (MPa)"));
    arquivo.fim_linha();
    for (const PontoCurva& ponto : pontos) {
      anexar_numero(b, ponto.tempo_s);
      b += SEP;
      // Stress times area is a force, and 1 MPa over 1 dm² is 10 kN; the constant converts the
      // product to tf. When stress or area is missing the field stays empty, but both separators
      // are written and the columns keep their places.
      std::optional<double> carga;
      if (ponto.resistencia_mpa && e->area_dm2)
        carga = *ponto.resistencia_mpa * *e->area_dm2 / MPA_DM2_POR_TF;
      anexar_numero(b, carga);
      b += SEP;
      anexar_numero(b, ponto.resistencia_mpa);
      arquivo.fim_linha();
    }
    arquivo.confirmar();
    feitos.push_back(caminho);
  }
  return feitos;
}

}  // namespace korva::exportacao_csv
