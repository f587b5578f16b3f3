// The history's rows and search over plain rows, without a database or a window; and the table
// model over them.
#include <gtest/gtest.h>

#include <QBrush>
#include <string>
#include <vector>

#include "base/paleta.h"
#include "screens/indice_historico.h"
#include "screens/modelo_historico.h"

namespace korva {
namespace {

// A row as the database hands it: texts as UTF-8 bytes, absent for null.
struct Fila {
  // Each optional keeps null apart from an empty string, since the rows below use both and the two
  // must end up shown alike.
  long long id;
  std::optional<std::string> tipo, amostra, cliente, obra, lote, nf, data;
  std::optional<double> prensa, mpa, faixa;
};

// Plays the part of the database reader. The returned source captures the vector by reference, so
// the vector must outlive every use of the source; FILAS lives for the whole program and meets
// that, while a temporary would leave it dangling.
FonteHistorico fonte_de(const std::vector<Fila>& filas) {
  return [&filas](const std::function<void(std::size_t)>& quantas,
                  const std::function<void(const banco::LinhaHistoricoBanco&)>& visitar) {
    // The row count is announced once, before the first row is visited.
    quantas(filas.size());
    // Gives a view into the row's own string without copying it, and keeps null as nullopt rather
    // than turning it into an empty text.
    const auto vista = [](const std::optional<std::string>& s) {
      return s ? std::optional<std::string_view>(*s) : std::nullopt;
    };
    for (const Fila& f : filas) {
      banco::LinhaHistoricoBanco l;
      l.id = f.id;
      l.tipo_amostra = vista(f.tipo);
      l.numero_amostra = vista(f.amostra);
      l.cliente = vista(f.cliente);
      l.obra = vista(f.obra);
      l.lote_traco = vista(f.lote);
      l.numero_nf = vista(f.nf);
      l.data_ensaio = vista(f.data);
      l.capacidade_prensa_tf = f.prensa;
      l.resistencia_mpa = f.mpa;
      l.percentual_tempo_faixa = f.faixa;
      visitar(l);
    }
  };
}

// The rows go from id 30 down to 7, and the expected lists below follow this order. Between them
// they cover outer spaces, a blank-only text, null, empty strings, a NaN and a type that is not
// listed.
const std::vector<Fila> FILAS = {
    {30, "CP 10x20", "CP-30", "ÉPSILON Construções", " Água Fria ", "L1", "NF 778", "03/01/2027",
     100.0, 25.4349, 87.55},
    {20, "Bloco 14", "  ", "Beta", "Obra Ünica", std::nullopt, std::nullopt, "02/01/2027",
     std::nullopt, std::numeric_limits<double>::quiet_NaN(), std::nullopt},
    {12, "Piso intertravado", "PV-12", "Gama", "Centro", "T-2", "", "01/01/2027", 60.0, 35.0,
     100.0},
    {7, "Tipo antigo", "X-7", "Delta", "Norte", "", "", "", 30.0, 10.0, 0.0},
};
const std::set<long long> ARQUIVADOS = {12};

// Turns filter results, which are positions in ind.linhas, into row ids that are easier to read in
// a failure. The positions must come from the same index.
std::vector<long long> ids(const IndiceHistorico& ind, const std::vector<std::uint32_t>& v) {
  std::vector<long long> r;
  for (std::uint32_t i : v) r.push_back(ind.linhas[i].id);
  return r;
}

TEST(IndiceHistorico, TextosDasColunas) {
  const IndiceHistorico ind = ler_indice_historico(fonte_de(FILAS), ARQUIVADOS);
  ASSERT_EQ(ind.linhas.size(), 4u);
  // Joins the texts of one row from COLUNA_ID onwards, leaving out the marking column, which is
  // checked by itself further down.
  const auto linha = [&](std::size_t i) {
    QStringList l;
    for (int c = COLUNA_ID; c < NUMERO_COLUNAS_HISTORICO; ++c)
      l << texto_indice_historico(ind, i, c);
    return l.join(QLatin1Char('|'));
  };
  // The works name loses its outer spaces. The nearest double to 87.55 lies slightly below it, so
  // one decimal gives 87,5 and not 87,6. The NF has no column here, although the search does look
  // at it.
  EXPECT_EQ(linha(0), QStringLiteral("30|ATIVO|CP-30|CP 10x20|ÉPSILON Construções|Água Fria|L1|"
                                     "03/01/2027|100 tf|25,43|87,5 %"));
  // Blank and absent texts, and a stress that is not a number, show "-".
  EXPECT_EQ(linha(1), QStringLiteral("20|ATIVO|-|Bloco 14|Beta|Obra Ünica|-|02/01/2027|-|-|-"));
  EXPECT_EQ(linha(2), QStringLiteral("12|ARQUIVADO|PV-12|Piso intertravado|Gama|Centro|T-2|"
                                     "01/01/2027|60 tf|35,00|100,0 %"));
  EXPECT_EQ(texto_indice_historico(ind, 0, COLUNA_MARCAR), QString());
  // Four rows end at position 3, so 4 is the first position out of range and gives an empty text.
  EXPECT_EQ(texto_indice_historico(ind, 4, COLUNA_ID), QString());
  EXPECT_EQ(ind.linhas[3].tipo, -1);  // a type outside the list
}

TEST(IndiceHistorico, Filtros) {
  const IndiceHistorico ind = ler_indice_historico(fonte_de(FILAS), ARQUIVADOS);
  // Status, type and term must all hold at once: "fria" finds row 30 among the active rows and
  // nothing among the archived ones. "01/2027" misses row 7 because its date is empty.
  const struct {
    const char* status;
    const char* tipo;
    const char* termo;
    std::vector<long long> esperado;
  } casos[] = {
      {"Ativos", "Todos", "", {30, 20, 7}},
      {"", "Todos", "", {30, 20, 7}},  // no status reads as "Ativos"
      {"Arquivados", "Todos", "", {12}},
      {"Todos", "Todos", "", {30, 20, 12, 7}},
      {"Todos", "Bloco 14", "", {20}},
      {"Todos", "bloco 14", "", {}},     // the type is compared exactly
      {"Todos", "Tipo antigo", "", {}},  // not a listed type: no row
      // The search: any letter case, accents kept, over id, sample, type, client, works, batch,
      // NF, date and the status word.
      {"Todos", "Todos", "água", {30}},
      {"Todos", "Todos", "ÁGUA FRIA", {30}},
      {"Todos", "Todos", "épsilon", {30}},
      {"Todos", "Todos", "ünica", {20}},
      {"Todos", "Todos", "nf 778", {30}},
      {"Todos", "Todos", "t-2", {12}},
      {"Todos", "Todos", "01/2027", {30, 20, 12}},
      {"Todos", "Todos", "12", {12}},
      {"Todos", "Todos", "arquivado", {12}},
      {"Todos", "Todos", "ativo", {30, 20, 7}},
      {"Todos", "Todos", "piso", {12}},
      {"Todos", "Todos", "25,43", {}},  // the stress is not searched
      {"Ativos", "CP 10x20", "fria", {30}},
      {"Arquivados", "Todos", "fria", {}},
  };
  for (const auto& c : casos) {
    // Names the case in a failure message, as the loop shares one expectation among all of them.
    SCOPED_TRACE(testing::Message() << c.status << " / " << c.tipo << " / " << c.termo);
    EXPECT_EQ(
        ids(ind, filtrar_indice_historico(ind, QString::fromUtf8(c.status),
                                          QString::fromUtf8(c.tipo), QString::fromUtf8(c.termo))),
        c.esperado);
  }
}

TEST(IndiceHistorico, FonteQueFalhaPassaOErro) {
  const FonteHistorico falha = [](const std::function<void(std::size_t)>&,
                                  const std::function<void(const banco::LinhaHistoricoBanco&)>&) {
    // Throws before announcing a count or visiting a row, and the reader must let the exception
    // through.
    throw std::runtime_error("banco indisponível");
  };
  EXPECT_THROW(ler_indice_historico(falha, {}), std::runtime_error);

  std::set<long long> marcados;
  ModeloHistorico m(marcados);
  // A good load comes first so that the model holds four rows; on a new model, the zero total
  // checked at the end would prove nothing.
  m.carregar(fonte_de(FILAS), ARQUIVADOS);
  EXPECT_THROW(m.carregar(falha, {}), std::runtime_error);
  EXPECT_EQ(m.total(), 0);  // left empty, not half-filled or stale
}

TEST(ModeloHistorico, LinhasListadasMarcasECores) {
  // Id 12 is marked before loading. The mark belongs to the id, not to the row position: row 0 is
  // ticked when it shows id 12, and unticked once the wider filter puts id 30 there.
  std::set<long long> marcados = {12};
  ModeloHistorico m(marcados);
  m.carregar(fonte_de(FILAS), ARQUIVADOS);
  EXPECT_EQ(m.total(), 4);
  EXPECT_EQ(m.rowCount(), 0);  // nothing listed until filtered
  // The filter returns how many rows it lists. ASSERT stops the test here if that is wrong, since
  // the checks after it read row 0.
  ASSERT_EQ(m.filtrar(STATUS_FILTRO_ARQUIVADOS, FILTRO_TODOS, {}), 1);
  EXPECT_EQ(m.id_da_linha(0), 12);
  EXPECT_TRUE(m.arquivado(0));
  EXPECT_EQ(m.texto(0, COLUNA_MARCAR), QStringLiteral("☑"));
  EXPECT_EQ(m.data(m.index(0, COLUNA_ID), Qt::ForegroundRole).value<QBrush>().color(),
            QColor(COR_TEXTO_SECUNDARIO));
  EXPECT_EQ(m.data(m.index(0, COLUNA_ID), Qt::UserRole).toLongLong(), 12);

  // Listing again replaces the earlier rows, so positions are renumbered: id 7 moves into the list
  // at position 3 and row 0 becomes id 30.
  ASSERT_EQ(m.filtrar(FILTRO_TODOS, FILTRO_TODOS, {}), 4);
  EXPECT_EQ(m.linha_do_id(7), 3);
  EXPECT_EQ(m.texto(0, COLUNA_MARCAR), QStringLiteral("☐"));
  // An active row gives an invalid QVariant for its colour, which leaves the view to use its
  // default; only the archived row was given the secondary text colour.
  EXPECT_FALSE(m.data(m.index(0, COLUNA_ID), Qt::ForegroundRole).isValid());
  EXPECT_EQ(m.data(m.index(0, COLUNA_CLIENTE), Qt::TextAlignmentRole).toInt(),
            int(Qt::AlignLeft | Qt::AlignVCenter));
  EXPECT_EQ(m.data(m.index(0, COLUNA_MPA), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
  EXPECT_EQ(m.headerData(COLUNA_FAIXA, Qt::Horizontal).toString(), QStringLiteral("% na faixa"));
  // Outside the listed rows: nothing, never another row's data.
  EXPECT_EQ(m.id_da_linha(4), 0);
  // Zero stands for no row when asking for an id, whereas the opposite lookup uses -1, because 0
  // is a real row position.
  EXPECT_EQ(m.id_da_linha(-1), 0);
  EXPECT_EQ(m.linha_do_id(99), -1);
  EXPECT_EQ(m.texto(4, COLUNA_ID), QString());
  // Here the row is valid and the column is one past the last, so both bounds are checked.
  EXPECT_EQ(m.texto(0, NUMERO_COLUNAS_HISTORICO), QString());
}

}  // namespace
}  // namespace korva
