#include "screens/tela_historico.h"

#include <QBrush>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "base/formato.h"
#include "base/paleta.h"
#include "base/tipos_ensaio.h"
#include "platform/plataforma.h"
#include "screens/detalhes_ensaio.h"
#include "storage/banco.h"
#include "storage/gerenciamento_historico.h"
#include "widgets/barra_rolagem_arredondada.h"
#include "widgets/blocos.h"
#include "widgets/botao_arredondado.h"
#include "widgets/dialogos.h"
#include "widgets/rotulos.h"

namespace korva {

namespace gh = gerenciamento_historico;

namespace {

constexpr int LARGURA_ESTREITA = 900;
constexpr int LARGURA_RODAPE_2_COLUNAS = 690;
constexpr int LARGURA_GERENCIAMENTO_3_COLUNAS = 650;
constexpr int LARGURA_MARCACAO_3_COLUNAS = 720;
constexpr int LARGURA_MINIMA_COLUNA = 45;
constexpr int ALTURA_UTIL_CORPO = 420;

const std::array<QString, NUMERO_COLUNAS_HISTORICO> TITULOS{
    QStringLiteral("✓"),       QStringLiteral("ID"),     QStringLiteral("Status"),
    QStringLiteral("Amostra"), QStringLiteral("Tipo"),   QStringLiteral("Cliente"),
    QStringLiteral("Obra"),    QStringLiteral("Lote / Traço"), QStringLiteral("Data"),
    QStringLiteral("Prensa"),  QStringLiteral("MPa"),    QStringLiteral("% na faixa")};
constexpr std::array<int, NUMERO_COLUNAS_HISTORICO> LARGURAS{42, 45, 82, 85, 110, 145,
                                                             145, 90, 90, 70, 70, 85};

bool centralizada(int coluna) {
  switch (coluna) {
    case COLUNA_MARCAR:
    case COLUNA_ID:
    case COLUNA_STATUS:
    case COLUNA_DATA:
    case COLUNA_PRENSA:
    case COLUNA_MPA:
    case COLUNA_FAIXA:
      return true;
    default:
      return false;
  }
}

const QString MARCADO = QStringLiteral("☑");
const QString DESMARCADO = QStringLiteral("☐");
const QString TITULO_HISTORICO = QStringLiteral("Histórico");
const QString NAO_ENCONTRADO = QStringLiteral("Ensaio não encontrado.");
const QString LAUDO_MARCADOS = QStringLiteral("LAUDO DOS MARCADOS");

char* escrever_ponto_utf8(char* d, char32_t c) {
  if (c < 0x800) {
    *d++ = char(0xC0 | (c >> 6));
  } else if (c < 0x10000) {
    *d++ = char(0xE0 | (c >> 12));
    *d++ = char(0x80 | ((c >> 6) & 0x3F));
  } else {
    *d++ = char(0xF0 | (c >> 18));
    *d++ = char(0x80 | ((c >> 12) & 0x3F));
    *d++ = char(0x80 | ((c >> 6) & 0x3F));
  }
  *d++ = char(0x80 | (c & 0x3F));
  return d;
}

// Appends `texto` in UTF-8, lower-cased code point by code point when asked. Written straight
// into the row buffers: a hundred thousand rows would otherwise cost a few allocations each. The
// search term goes through the same function, so both sides are lower-cased alike.
void anexar_utf8(std::string& d, QStringView texto, bool minusculas = false) {
  const char16_t* p = texto.utf16();
  const qsizetype n = texto.size();
  const std::size_t inicio = d.size();
  d.resize(inicio + std::size_t(n) * 3);  // a UTF-16 unit never takes more than 3 bytes
  char* o = d.data() + inicio;
  for (qsizetype i = 0; i < n; ++i) {
    char32_t c = p[i];
    if (c < 0x80) {
      if (minusculas && c >= 'A' && c <= 'Z') c += 'a' - 'A';
      *o++ = char(c);
      continue;
    }
    if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
      c = QChar::surrogateToUcs4(p[i], p[i + 1]);
      ++i;
    }
    o = escrever_ponto_utf8(o, minusculas ? QChar::toLower(c) : c);
  }
  d.resize(std::size_t(o - d.data()));
}

std::string minusculas_utf8(QStringView texto) {
  std::string s;
  anexar_utf8(s, texto, true);
  return s;
}

// valor_tela of one column in UTF-8, remembered by value: a column holds few distinct values
// (press capacities, stresses to the hundredth), and formatting each row anew would dominate the
// load.
class MemoValorTela {
 public:
  MemoValorTela(int casas, QString unidade) : casas_(casas), unidade_(std::move(unidade)) {}
  std::string_view operator()(std::optional<double> v) {
    if (!v || !std::isfinite(*v)) return "-";
    if (ultimo_ && *v == ultimo_->first) return ultimo_->second;
    auto it = memo_.find(*v);
    if (it == memo_.end()) {
      if (memo_.size() > 100000) memo_.clear();
      it = memo_.emplace(*v, valor_tela(v, casas_, unidade_).toStdString()).first;
    }
    ultimo_ = &*it;
    return it->second;
  }

 private:
  int casas_;
  QString unidade_;
  std::unordered_map<double, std::string> memo_;
  const std::pair<const double, std::string>* ultimo_ = nullptr;
};

bool espaco_ascii(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// One text column of the rows, from the file's UTF-8 bytes: what texto_seguro shows (trimmed,
// "-" when blank) and its lower-cased form for the search. Plain ASCII is handled on the bytes;
// a value with other characters at an end, or to be lower-cased, goes through QString like every
// other text of the program (remembered while the column repeats it), so both ways agree.
class ColunaTexto {
 public:
  std::string_view exibir(std::optional<std::string_view> bruto) {
    if (!bruto) return "-";
    std::string_view v = *bruto;
    while (!v.empty() && espaco_ascii(v.front())) v.remove_prefix(1);
    while (!v.empty() && espaco_ascii(v.back())) v.remove_suffix(1);
    if (v.empty()) return "-";
    if ((unsigned char)v.front() < 0x80 && (unsigned char)v.back() < 0x80) return v;
    if (!tem_exibido_ || *bruto != bruto_exibido_) {
      bruto_exibido_.assign(*bruto);
      exibido_ = texto_seguro(QString::fromUtf8(bruto->data(), qsizetype(bruto->size())))
                     .toStdString();
      tem_exibido_ = true;
    }
    return exibido_;
  }

  void anexar_busca(std::string& d, std::string_view exibido) {
    const std::size_t inicio = d.size();
    d.resize(inicio + exibido.size());
    char* o = d.data() + inicio;
    for (char c : exibido) {
      if ((unsigned char)c >= 0x80) {
        d.resize(inicio);
        if (exibido != entrada_busca_) {
          entrada_busca_.assign(exibido);
          saida_busca_.clear();
          anexar_utf8(saida_busca_,
                      QString::fromUtf8(exibido.data(), qsizetype(exibido.size())), true);
        }
        d.append(saida_busca_);
        return;
      }
      *o++ = (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
    }
  }

 private:
  bool tem_exibido_ = false;
  std::string bruto_exibido_, exibido_;
  std::string entrada_busca_, saida_busca_;
};

int indice_tipo(std::optional<std::string_view> tipo) {
  if (!tipo) return -1;
  for (std::size_t i = 0; i < TIPOS_ENSAIO.size(); ++i)
    if (*tipo == TIPOS_ENSAIO[i].chave) return int(i);
  return -1;
}

QString erro_de(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// ModeloHistorico

ModeloHistorico::ModeloHistorico(const std::set<long long>& marcados, QObject* parent)
    : QAbstractTableModel(parent), marcados_(marcados) {}

void ModeloHistorico::carregar(const FonteHistorico& fonte, const std::set<long long>& arquivados) {
  try {
    aplicar(ler(fonte, arquivados));
  } catch (...) {
    limpar();
    throw;
  }
}

void ModeloHistorico::aplicar(Leitura leitura) {
  beginResetModel();
  linhas_ = std::move(leitura.linhas);
  textos_ = std::move(leitura.textos);
  busca_ = std::move(leitura.busca);
  visiveis_ = {};
  endResetModel();
}

ModeloHistorico::Leitura ModeloHistorico::ler(const FonteHistorico& fonte,
                                              const std::set<long long>& arquivados) {
  Leitura r;
  std::vector<Linha>& linhas_ = r.linhas;
  std::string& textos_ = r.textos;
  std::string& busca_ = r.busca;
  MemoValorTela prensa(0, QStringLiteral("tf")), mpa(2, {}), faixa(1, QStringLiteral("%"));
  enum { AMOSTRA, TIPO, CLIENTE, OBRA, LOTE, NF, DATA, N_TEXTOS };
  std::array<ColunaTexto, N_TEXTOS> colunas;
  std::array<std::string_view, NUMERO_COLUNAS_HISTORICO> t;
  // Room for every row at once, by a generous guess: room never written to takes no memory, and
  // large pages make the part written cheap to bring in.
  const auto reservar = [&](std::size_t n) {
    linhas_.reserve(n);
    textos_.reserve(n * 160);
    busca_.reserve(n * 160);
    plataforma::preferir_paginas_grandes(linhas_.data(), linhas_.capacity() * sizeof(Linha));
    plataforma::preferir_paginas_grandes(textos_.data(), textos_.capacity());
    plataforma::preferir_paginas_grandes(busca_.data(), busca_.capacity());
  };
  const auto adicionar = [&](const banco::LinhaHistoricoBanco& e) {
    Linha l;
    l.id = e.id;
    l.arquivado = arquivados.count(e.id) > 0;
    l.tipo = std::int8_t(indice_tipo(e.tipo_amostra));
    char id[24];
    const auto fim_id = std::to_chars(id, id + sizeof id, e.id).ptr;
    t[COLUNA_ID] = std::string_view(id, std::size_t(fim_id - id));
    t[COLUNA_STATUS] = l.arquivado ? "ARQUIVADO" : "ATIVO";
    t[COLUNA_AMOSTRA] = colunas[AMOSTRA].exibir(e.numero_amostra);
    t[COLUNA_TIPO] = colunas[TIPO].exibir(e.tipo_amostra);
    t[COLUNA_CLIENTE] = colunas[CLIENTE].exibir(e.cliente);
    t[COLUNA_OBRA] = colunas[OBRA].exibir(e.obra);
    t[COLUNA_LOTE] = colunas[LOTE].exibir(e.lote_traco);
    t[COLUNA_DATA] = colunas[DATA].exibir(e.data_ensaio);
    t[COLUNA_PRENSA] = prensa(e.capacidade_prensa_tf);
    t[COLUNA_MPA] = mpa(e.resistencia_mpa);
    t[COLUNA_FAIXA] = faixa(e.percentual_tempo_faixa);
    for (int c = COLUNA_ID; c < NUMERO_COLUNAS_HISTORICO; ++c) {
      l.textos[std::size_t(c - 1)] = std::uint32_t(textos_.size());
      textos_.append(t[std::size_t(c)]);
    }
    l.textos[NUMERO_COLUNAS_HISTORICO - 1] = std::uint32_t(textos_.size());

    // id, sample, type, client, works, batch, NF number, test date and the status word.
    l.busca = std::uint32_t(busca_.size());
    busca_.append(t[COLUNA_ID]);
    const std::pair<int, int> buscadas[] = {{COLUNA_AMOSTRA, AMOSTRA}, {COLUNA_TIPO, TIPO},
                                            {COLUNA_CLIENTE, CLIENTE}, {COLUNA_OBRA, OBRA},
                                            {COLUNA_LOTE, LOTE}};
    for (const auto& [coluna, texto] : buscadas) {
      busca_.push_back(' ');
      colunas[std::size_t(texto)].anexar_busca(busca_, t[std::size_t(coluna)]);
    }
    busca_.push_back(' ');
    colunas[NF].anexar_busca(busca_, colunas[NF].exibir(e.numero_nf));
    busca_.push_back(' ');
    colunas[DATA].anexar_busca(busca_, t[COLUNA_DATA]);
    busca_.append(l.arquivado ? " arquivado" : " ativo");
    l.tamanho_busca = std::uint32_t(busca_.size()) - l.busca;
    linhas_.push_back(l);
  };
  fonte(reservar, adicionar);
  return r;
}

void ModeloHistorico::limpar() {
  beginResetModel();
  linhas_ = {};
  visiveis_ = {};
  textos_ = {};
  busca_ = {};
  endResetModel();
}

int ModeloHistorico::filtrar(const QString& status, const QString& tipo, const QString& termo) {
  const bool so_arquivados = status == STATUS_FILTRO_ARQUIVADOS;
  const bool so_ativos = status.isEmpty() || status == STATUS_FILTRO_ATIVOS;
  const bool todos_tipos = tipo == FILTRO_TODOS;
  const std::string tipo_utf8 = tipo.toStdString();
  const int tipo_pedido = todos_tipos ? -1 : indice_tipo(std::string_view(tipo_utf8));
  const std::string agulha = minusculas_utf8(termo);
  const std::string_view palheiro(busca_);

  beginResetModel();
  visiveis_.clear();
  for (std::size_t i = 0; i < linhas_.size(); ++i) {
    const Linha& l = linhas_[i];
    if (so_ativos && l.arquivado) continue;
    if (so_arquivados && !l.arquivado) continue;
    // A type outside the list matches no row: the comparison is exact.
    if (!todos_tipos && (tipo_pedido < 0 || l.tipo != tipo_pedido)) continue;
    if (!agulha.empty() &&
        palheiro.substr(l.busca, l.tamanho_busca).find(agulha) == std::string_view::npos)
      continue;
    visiveis_.push_back(std::uint32_t(i));
  }
  endResetModel();
  return int(visiveis_.size());
}

long long ModeloHistorico::id_da_linha(int linha) const {
  if (linha < 0 || linha >= int(visiveis_.size())) return 0;
  return linhas_[visiveis_[std::size_t(linha)]].id;
}

bool ModeloHistorico::arquivado(int linha) const {
  if (linha < 0 || linha >= int(visiveis_.size())) return false;
  return linhas_[visiveis_[std::size_t(linha)]].arquivado;
}

int ModeloHistorico::linha_do_id(long long id) const {
  for (std::size_t r = 0; r < visiveis_.size(); ++r)
    if (linhas_[visiveis_[r]].id == id) return int(r);
  return -1;
}

QString ModeloHistorico::texto(int linha, int coluna) const {
  if (linha < 0 || linha >= int(visiveis_.size()) || coluna < 0 ||
      coluna >= NUMERO_COLUNAS_HISTORICO)
    return {};
  const Linha& l = linhas_[visiveis_[std::size_t(linha)]];
  if (coluna == COLUNA_MARCAR) return marcados_.count(l.id) ? MARCADO : DESMARCADO;
  const std::uint32_t a = l.textos[std::size_t(coluna - 1)], b = l.textos[std::size_t(coluna)];
  return QString::fromUtf8(textos_.data() + a, qsizetype(b - a));
}

void ModeloHistorico::marcacao_alterada(int linha) {
  if (linha < 0 || linha >= int(visiveis_.size())) return;
  const QModelIndex i = index(linha, COLUNA_MARCAR);
  Q_EMIT dataChanged(i, i, {Qt::DisplayRole});
}

void ModeloHistorico::marcacoes_alteradas() {
  if (visiveis_.empty()) return;
  Q_EMIT dataChanged(index(0, COLUNA_MARCAR), index(int(visiveis_.size()) - 1, COLUNA_MARCAR),
                     {Qt::DisplayRole});
}

int ModeloHistorico::rowCount(const QModelIndex& pai) const {
  return pai.isValid() ? 0 : int(visiveis_.size());
}

int ModeloHistorico::columnCount(const QModelIndex& pai) const {
  return pai.isValid() ? 0 : NUMERO_COLUNAS_HISTORICO;
}

QVariant ModeloHistorico::data(const QModelIndex& indice, int papel) const {
  if (!indice.isValid() || indice.row() >= int(visiveis_.size())) return {};
  switch (papel) {
    case Qt::DisplayRole:
      return texto(indice.row(), indice.column());
    case Qt::TextAlignmentRole:
      return int(centralizada(indice.column()) ? Qt::AlignCenter
                                               : (Qt::AlignLeft | Qt::AlignVCenter));
    case Qt::ForegroundRole:
      if (linhas_[visiveis_[std::size_t(indice.row())]].arquivado)
        return QBrush(QColor(COR_TEXTO_SECUNDARIO));
      return {};
    case Qt::UserRole:
      return id_da_linha(indice.row());
    default:
      return {};
  }
}

QVariant ModeloHistorico::headerData(int secao, Qt::Orientation orientacao, int papel) const {
  if (orientacao != Qt::Horizontal || secao < 0 || secao >= NUMERO_COLUNAS_HISTORICO) return {};
  if (papel == Qt::DisplayRole) return TITULOS[std::size_t(secao)];
  if (papel == Qt::TextAlignmentRole)
    return int(centralizada(secao) ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
  return {};
}

// ---------------------------------------------------------------------------------------------
// TelaHistorico

TelaHistorico::TelaHistorico(QWidget* parent, GanchosHistorico ganchos)
    : QWidget(parent), ganchos_(std::move(ganchos)) {
  preencher_fundo(this, COR_FUNDO);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  topbar_ = criar_topbar(this, QStringLiteral("Histórico de ensaios"),
                         QStringLiteral("Consulte resultados, curvas e gere laudos a partir dos "
                                        "registros salvos."),
                         true, ganchos_.abrir_inicio, ganchos_.registrar_status);
  v->addWidget(topbar_);
  // Short windows scroll the body instead of squeezing the table away.
  area_ = criar_area_rolagem(this, Qt::ScrollBarAsNeeded);
  v->addWidget(area_, 1);
  auto* corpo = new QWidget(area_);
  area_->setWidget(corpo);
  auto* cv = new QVBoxLayout(corpo);
  cv->setContentsMargins(32, 0, 32, 20);
  cv->setSpacing(12);
  montar_filtros(corpo);
  montar_tabela(corpo);
  montar_botoes(corpo);
  layout_historico_responsivo(LARGURA_ESTREITA);
  atualizar_botoes_gerenciamento_historico();
}

void TelaHistorico::montar_filtros(QWidget* corpo) {
  QFrame* card = criar_card(corpo);
  auto* interno = new QWidget(card);
  qobject_cast<QGridLayout*>(card->layout())->addWidget(interno, 0, 0);
  grade_filtros_ = new QGridLayout(interno);
  grade_filtros_->setContentsMargins(22, 16, 22, 16);
  grade_filtros_->setHorizontalSpacing(10);
  grade_filtros_->setVerticalSpacing(10);

  busca_ = criar_campo(grade_filtros_, QStringLiteral("BUSCAR"), 0, 0, 18);
  rotulo_busca_ = busca_->property("rotulo").value<QLabel*>();
  busca_->installEventFilter(this);
  // Edits without a key (paste from the menu) filter too; a key's release would find nothing new.
  connect(busca_, &QLineEdit::textEdited, this, [this] { ao_digitar_busca(); });

  QStringList tipos{FILTRO_TODOS};
  for (const TipoEnsaio& t : TIPOS_ENSAIO)
    tipos << QString::fromLatin1(t.chave.data(), qsizetype(t.chave.size()));
  tipo_ = criar_combo_campo(grade_filtros_, QStringLiteral("TIPO"), tipos, 0, 2, 16);
  tipo_->setCurrentIndex(0);
  rotulo_tipo_ = tipo_->property("rotulo").value<QLabel*>();
  status_ = criar_combo_campo(
      grade_filtros_, QStringLiteral("STATUS"),
      {STATUS_FILTRO_ATIVOS, STATUS_FILTRO_ARQUIVADOS, FILTRO_TODOS}, 0, 4, 10);
  status_->setCurrentIndex(0);
  rotulo_status_ = status_->property("rotulo").value<QLabel*>();
  for (QComboBox* c : {tipo_, status_})
    connect(c, &QComboBox::currentIndexChanged, this, [this] {
      if (!filtrando_) aplicar_filtros();
    });
  limpar_ = botao_korva(interno, QStringLiteral("LIMPAR"), [this] { limpar_filtros_historico(); },
                        false, 8);
  corpo->layout()->addWidget(card);
}

void TelaHistorico::montar_tabela(QWidget* corpo) {
  QFrame* card = criar_card(corpo);
  auto* interno = new QWidget(card);
  qobject_cast<QGridLayout*>(card->layout())->addWidget(interno, 0, 0);
  auto* v = new QVBoxLayout(interno);
  v->setContentsMargins(22, 16, 22, 18);
  v->setSpacing(10);
  v->addWidget(rotulo(interno, QStringLiteral("REGISTROS"), fonte(9, true), COR_AMARELO));

  modelo_ = new ModeloHistorico(ids_marcados_historico_, this);
  tabela_ = new QTableView(interno);
  tabela_->setModel(modelo_);
  tabela_->setVerticalScrollBar(new BarraRolagemArredondada(Qt::Vertical));
  tabela_->setHorizontalScrollBar(new BarraRolagemArredondada(Qt::Horizontal));
  tabela_->setSelectionBehavior(QAbstractItemView::SelectRows);
  tabela_->setSelectionMode(QAbstractItemView::SingleSelection);
  tabela_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tabela_->setShowGrid(false);
  tabela_->setWordWrap(false);
  tabela_->setCornerButtonEnabled(false);
  tabela_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  tabela_->setFrameShape(QFrame::NoFrame);
  // Fixed row heights: the view never measures a row, whatever the number of tests.
  QHeaderView* vertical = tabela_->verticalHeader();
  vertical->hide();
  vertical->setSectionResizeMode(QHeaderView::Fixed);
  vertical->setDefaultSectionSize(32);
  QHeaderView* cabecalho = tabela_->horizontalHeader();
  cabecalho->setMinimumSectionSize(LARGURA_MINIMA_COLUNA);
  cabecalho->setHighlightSections(false);
  cabecalho->setSectionsClickable(false);
  cabecalho->setStretchLastSection(false);
  for (int c = 0; c < NUMERO_COLUNAS_HISTORICO; ++c)
    tabela_->setColumnWidth(c, std::max(LARGURA_MINIMA_COLUNA, LARGURAS[std::size_t(c)]));
  tabela_->setMinimumHeight(200);
  tabela_->viewport()->installEventFilter(this);
  connect(tabela_, &QTableView::doubleClicked, this, [this] { abrir_detalhes_historico(); });
  connect(tabela_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { atualizar_botoes_gerenciamento_historico(); });
  v->addWidget(tabela_, 1);
  static_cast<QVBoxLayout*>(corpo->layout())->addWidget(card, 1);
}

void TelaHistorico::montar_botoes(QWidget* corpo) {
  auto* lv = static_cast<QVBoxLayout*>(corpo->layout());
  auto grade_em = [&](QWidget*& w) {
    w = new QWidget(corpo);
    auto* g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(6);
    lv->addWidget(w);
    return g;
  };
  QWidget* w = nullptr;
  grade_rodape_ = grade_em(w);
  contagem_ = rotulo(w, QStringLiteral("0 ensaio(s) encontrado(s)"), fonte(8),
                     COR_TEXTO_SECUNDARIO);
  contagem_->setWordWrap(true);
  contagem_->setMinimumWidth(120);
  auto botao = [&](QWidget* pai, const QString& texto, std::function<void()> f, int largura,
                   bool primario = false) {
    BotaoArredondado* b = botao_korva(pai, texto, std::move(f), primario, largura);
    return b;
  };
  botoes_rodape_ = {
      botao(w, QStringLiteral("ATUALIZAR"), [this] { carregar_historico(); }, 10),
      botao(w, QStringLiteral("VER ENSAIO"), [this] { abrir_detalhes_historico(); }, 10),
      botao(w, QStringLiteral("ETIQUETA QR"),
            [this] {
              documento(ganchos_.gerar_etiqueta,
                        QStringLiteral("A etiqueta QR ainda não está disponível nesta versão."));
            },
            11),
      botao(w, QStringLiteral("RELATÓRIO INDIVIDUAL"),
            [this] {
              documento(ganchos_.gerar_laudo_individual,
                        QStringLiteral("O relatório individual ainda não está disponível nesta "
                                       "versão."));
            },
            19),
      botao(w, QStringLiteral("RELATÓRIO DO GRUPO"),
            [this] {
              documento(ganchos_.gerar_laudo_conjunto,
                        QStringLiteral("O relatório do grupo ainda não está disponível nesta "
                                       "versão."));
            },
            17)};

  grade_gerenciamento_ = grade_em(w);
  arquivar_ = botao(w, QStringLiteral("ARQUIVAR"), [this] { arquivar_ensaio_historico(); }, 10);
  restaurar_ = botao(w, QStringLiteral("RESTAURAR"), [this] { restaurar_ensaio_historico(); }, 10);
  excluir_ = botao(w, QStringLiteral("EXCLUIR..."), [this] { excluir_ensaio_historico(); }, 10);
  botoes_gerenciamento_ = {arquivar_, restaurar_, excluir_};

  grade_marcacao_ = grade_em(w);
  laudo_marcados_ = botao(
      w, LAUDO_MARCADOS,
      [this] {
        documento(ganchos_.gerar_laudo_personalizado,
                  QStringLiteral("O laudo dos marcados ainda não está disponível nesta versão."));
      },
      22, true);
  laudo_marcados_->setEnabled(false);
  botoes_marcacao_ = {
      botao(w, QStringLiteral("MARCAR VISÍVEIS"), [this] { selecionar_todos_visiveis_historico(); },
            14),
      botao(w, QStringLiteral("LIMPAR MARCAÇÃO"),
            [this] { limpar_selecao_personalizada_historico(); }, 14),
      laudo_marcados_};
}

BotaoArredondado* TelaHistorico::botao(const QString& texto) const {
  for (auto* lista : {&botoes_rodape_, &botoes_gerenciamento_, &botoes_marcacao_})
    for (BotaoArredondado* b : *lista)
      if (b->text() == texto || (b == laudo_marcados_ && texto.startsWith(LAUDO_MARCADOS)))
        return b;
  return texto == limpar_->text() ? limpar_ : nullptr;
}

void TelaHistorico::documento(const std::function<void()>& gancho, const QString& indisponivel) {
  if (gancho) {
    gancho();
    return;
  }
  avisar(this, TITULO_HISTORICO, indisponivel, TipoDialogo::Informacao);
}

// --- Reading and filtering --------------------------------------------------------------------

// One read on the worker: what it hands to the UI thread.
struct TelaHistorico::Carga {
  banco::VersaoBanco versao;
  std::atomic<bool> parar{false};
  std::mutex mutex;
  bool pronta = false;
  std::optional<ModeloHistorico::Leitura> leitura;
  QString erro;
  QString contagem_antes;  // the count line the read replaced
};

namespace {

struct CargaInterrompida {};

}  // namespace

TelaHistorico::~TelaHistorico() { parar_carga(); }

void TelaHistorico::carregar_historico() { carregar_historico(banco::versao_banco()); }

void TelaHistorico::recarregar() {
  carregar_historico();
  esperar_carga();
}

void TelaHistorico::parar_carga() {
  if (carga_) carga_->parar = true;
  // A stopped read ends at its next row.
  if (leitor_.joinable()) leitor_.join();
  carga_.reset();
}

bool TelaHistorico::recarregar_se_mudou() {
  banco::VersaoBanco agora = banco::versao_banco();
  if (versao_lida_ && *versao_lida_ == agora) return false;
  carregar_historico(std::move(agora));
  return true;
}

void TelaHistorico::carregar_historico(banco::VersaoBanco versao) {
  versao_lida_.reset();
  parar_carga();
  auto carga = std::make_shared<Carga>();
  carga->versao = std::move(versao);
  carga_ = carga;
  const std::uint64_t geracao = ++geracao_;
  carga->contagem_antes = contagem_->text();
  contagem_->setText(QStringLiteral("Carregando os ensaios..."));
  leitor_ = std::thread([this, carga, geracao] {
    plataforma::nomear_thread("KDX-Historico");
    const auto fonte = [&](const std::function<void(std::size_t)>& quantas,
                           const std::function<void(const banco::LinhaHistoricoBanco&)>& visitar) {
      banco::percorrer_ensaios_historico(quantas, [&](const banco::LinhaHistoricoBanco& l) {
        if (carga->parar) throw CargaInterrompida{};
        visitar(l);
      });
    };
    std::optional<ModeloHistorico::Leitura> leitura;
    QString erro;
    try {
      leitura = ModeloHistorico::ler(fonte, gh::listar_ids_arquivados());
    } catch (const CargaInterrompida&) {
      return;
    } catch (const std::exception& e) {
      erro = erro_de(e);
    } catch (...) {
      erro = QStringLiteral("falha desconhecida");
    }
    {
      std::lock_guard trava(carga->mutex);
      carga->leitura = std::move(leitura);
      carga->erro = erro;
      carga->pronta = true;
    }
    // The screen outlives this thread (its destructor joins it), so `this` is safe to name.
    QMetaObject::invokeMethod(
        this, [this, geracao] { concluir_carga(geracao); }, Qt::QueuedConnection);
  });
}

void TelaHistorico::esperar_carga() {
  if (!carga_) return;
  if (leitor_.joinable()) leitor_.join();
  concluir_carga(geracao_);
}

void TelaHistorico::concluir_carga(std::uint64_t geracao) {
  // A read replaced by a newer one, or already taken by esperar_carga, brings nothing.
  if (geracao != geracao_ || !carga_) return;
  {
    std::lock_guard trava(carga_->mutex);
    if (!carga_->pronta) return;
  }
  if (leitor_.joinable()) leitor_.join();
  const std::shared_ptr<Carga> carga = std::move(carga_);
  if (!carga->leitura) {
    modelo_->limpar();
    contagem_->setText(carga->contagem_antes);
    atualizar_botoes_gerenciamento_historico();
    avisar(this, TITULO_HISTORICO,
           QStringLiteral("Não foi possível carregar os ensaios.\n\nErro: ") + carga->erro,
           TipoDialogo::Erro);
    return;
  }
  modelo_->aplicar(std::move(*carga->leitura));
  versao_lida_ = carga->versao;
  aplicar_filtros();
}

void TelaHistorico::aplicar_filtros() {
  termo_aplicado_ = busca_->text().trimmed().toLower();
  const int n = modelo_->filtrar(status_->currentText(), tipo_->currentText(), termo_aplicado_);
  atualizar_contagem_selecao_historico(n);
  atualizar_botoes_gerenciamento_historico();
}

void TelaHistorico::ao_digitar_busca() {
  // Keys that leave the text as it was (arrows, Shift) change nothing in the list.
  if (busca_->text().trimmed().toLower() == termo_aplicado_) return;
  aplicar_filtros();
}

void TelaHistorico::limpar_filtros_historico() {
  filtrando_ = true;
  busca_->clear();
  tipo_->setCurrentIndex(0);
  status_->setCurrentIndex(0);
  filtrando_ = false;
  aplicar_filtros();
}

std::optional<long long> TelaHistorico::obter_id_historico_selecionado() {
  const QModelIndexList linhas = tabela_->selectionModel()->selectedRows();
  if (linhas.isEmpty()) {
    avisar(this, TITULO_HISTORICO, QStringLiteral("Selecione um ensaio na tabela."));
    return std::nullopt;
  }
  return modelo_->id_da_linha(linhas.first().row());
}

void TelaHistorico::atualizar_botoes_gerenciamento_historico() {
  const QModelIndexList linhas = tabela_->selectionModel()->selectedRows();
  bool arquivar = false, restaurar = false, excluir = false;
  if (!linhas.isEmpty()) {
    try {
      const bool arquivado = gh::esta_arquivado(modelo_->id_da_linha(linhas.first().row()));
      arquivar = !arquivado;
      restaurar = arquivado;
      excluir = true;
    } catch (const std::exception&) {
      // The state is unknown: nothing to offer, and no dialog for a mere selection.
    }
  }
  arquivar_->setEnabled(arquivar);
  restaurar_->setEnabled(restaurar);
  excluir_->setEnabled(excluir);
}

// --- Marks -------------------------------------------------------------------------------------

void TelaHistorico::alternar_marcacao_historico(int linha) {
  if (linha < 0 || linha >= modelo_->rowCount()) return;
  const long long id = modelo_->id_da_linha(linha);
  if (!ids_marcados_historico_.erase(id)) ids_marcados_historico_.insert(id);
  atualizar_checkbox_historico(linha);
  atualizar_contagem_selecao_historico();
}

void TelaHistorico::atualizar_checkbox_historico(int linha) { modelo_->marcacao_alterada(linha); }

void TelaHistorico::selecionar_todos_visiveis_historico() {
  const int n = modelo_->rowCount();
  for (int r = 0; r < n; ++r) ids_marcados_historico_.insert(modelo_->id_da_linha(r));
  modelo_->marcacoes_alteradas();
  atualizar_contagem_selecao_historico();
}

void TelaHistorico::limpar_selecao_personalizada_historico() {
  ids_marcados_historico_.clear();
  modelo_->marcacoes_alteradas();
  atualizar_contagem_selecao_historico();
}

void TelaHistorico::atualizar_contagem_selecao_historico(std::optional<int> quantidade_exibida) {
  const int n = quantidade_exibida.value_or(modelo_->rowCount());
  const int m = int(ids_marcados_historico_.size());
  contagem_->setText(
      QStringLiteral("%1 ensaio(s) encontrado(s)  |  %2 marcado(s) para laudo personalizado")
          .arg(n)
          .arg(m));
  laudo_marcados_->setText(m > 0 ? QStringLiteral("%1 (%2)").arg(LAUDO_MARCADOS).arg(m)
                                 : LAUDO_MARCADOS);
  laudo_marcados_->setEnabled(m > 0);
}

// --- Archive, restore, delete ------------------------------------------------------------------

void TelaHistorico::arquivar_ensaio_historico() {
  const QString titulo = QStringLiteral("Arquivar ensaio");
  auto falhou = [&](const std::exception& e) {
    avisar(this, titulo, QStringLiteral("Não foi possível arquivar o ensaio.\n\nErro: ") + erro_de(e),
           TipoDialogo::Erro);
  };
  const std::optional<long long> id = obter_id_historico_selecionado();
  if (!id) return;
  std::optional<RegistroEnsaio> ensaio;
  try {
    ensaio = banco::buscar_ensaio(*id);
    if (ensaio && gh::esta_arquivado(*id)) {
      avisar(this, titulo, QStringLiteral("Este ensaio já está arquivado."),
             TipoDialogo::Informacao);
      return;
    }
  } catch (const std::exception& e) {
    falhou(e);
    return;
  }
  if (!ensaio) {
    avisar(this, TITULO_HISTORICO, NAO_ENCONTRADO);
    return;
  }
  const QString pergunta =
      QStringLiteral("Arquivar o ensaio ID %1 — %2?\n\n").arg(*id).arg(texto_seguro(ensaio->numero_amostra)) +
      QStringLiteral("O ensaio NÃO será apagado. Curva, resultados, rastreabilidade e laudos "
                     "permanecem preservados.\n\n"
                     "Ensaios arquivados deixam de aparecer na visão padrão e não participam de "
                     "novos laudos automáticos de grupo.");
  if (!perguntar(this, titulo, pergunta)) return;
  try {
    gh::arquivar_ensaio(*id);
  } catch (const std::exception& e) {
    falhou(e);
    return;
  }
  ids_marcados_historico_.erase(*id);
  carregar_historico();
  avisar(this, titulo, QStringLiteral("Ensaio arquivado com sucesso."), TipoDialogo::Informacao);
}

void TelaHistorico::restaurar_ensaio_historico() {
  const QString titulo = QStringLiteral("Restaurar ensaio");
  const std::optional<long long> id = obter_id_historico_selecionado();
  if (!id) return;
  try {
    if (!gh::esta_arquivado(*id)) {
      avisar(this, titulo, QStringLiteral("Este ensaio já está ativo."), TipoDialogo::Informacao);
      return;
    }
    gh::restaurar_ensaio(*id);
  } catch (const std::exception& e) {
    avisar(this, titulo,
           QStringLiteral("Não foi possível restaurar o ensaio.\n\nErro: ") + erro_de(e),
           TipoDialogo::Erro);
    return;
  }
  carregar_historico();
  avisar(this, titulo, QStringLiteral("Ensaio restaurado para o histórico ativo."),
         TipoDialogo::Informacao);
}

void TelaHistorico::excluir_ensaio_historico() {
  const QString titulo = QStringLiteral("Excluir ensaio");
  const QString titulo_definitivo = QStringLiteral("Excluir ensaio definitivamente");
  const std::optional<long long> id = obter_id_historico_selecionado();
  if (!id) return;
  std::optional<RegistroEnsaio> ensaio;
  std::pair<bool, std::vector<gh::RelatorioVinculado>> permissao;
  try {
    ensaio = banco::buscar_ensaio(*id);
    if (!ensaio) {
      avisar(this, TITULO_HISTORICO, NAO_ENCONTRADO);
      return;
    }
  } catch (const std::exception& e) {
    avisar(this, titulo,
           QStringLiteral("Não foi possível excluir o ensaio.\n\nErro: ") + erro_de(e),
           TipoDialogo::Erro);
    return;
  }
  try {
    permissao = gh::pode_excluir_definitivamente(*id);
  } catch (const std::exception& e) {
    avisar(this, titulo,
           QStringLiteral("Não foi possível verificar a rastreabilidade documental.\n\nErro: ") +
               erro_de(e),
           TipoDialogo::Erro);
    return;
  }
  if (!permissao.first) {
    QStringList numeros;
    for (const gh::RelatorioVinculado& r : permissao.second)
      if (!r.numero_relatorio.trimmed().isEmpty()) numeros << r.numero_relatorio.trimmed();
    QString texto = QStringLiteral(
        "Este ensaio já participou de relatório oficial e não pode ser excluído "
        "definitivamente.\n\n");
    if (!numeros.isEmpty()) {
      texto += QStringLiteral("Relatório(s):\n");
      for (qsizetype i = 0; i < std::min<qsizetype>(8, numeros.size()); ++i)
        texto += QStringLiteral("• %1\n").arg(numeros[i]);
      if (numeros.size() > 8) texto += QStringLiteral("• ... e mais %1\n").arg(numeros.size() - 8);
      texto += QLatin1Char('\n');
    }
    texto += QStringLiteral("Para preservar a rastreabilidade documental, você pode ARQUIVAR o "
                            "ensaio.");
    avisar(this, QStringLiteral("Exclusão bloqueada"), texto);
    return;
  }
  const QString pergunta =
      QStringLiteral("Excluir PERMANENTEMENTE o ensaio ID %1 — %2?\n\n")
          .arg(*id)
          .arg(texto_seguro(ensaio->numero_amostra)) +
      QStringLiteral("Esta ação apaga o ensaio, os pontos da curva e os dados auxiliares "
                     "vinculados.\n\nEsta operação não pode ser desfeita.");
  if (!perguntar(this, titulo_definitivo, pergunta)) return;
  const QString descricao =
      QStringLiteral("A exclusão permanente do ensaio ID %1 exige autorização administrativa. "
                     "Informe a senha para continuar.")
          .arg(*id);
  if (!ganchos_.solicitar_acesso || !ganchos_.solicitar_acesso(this, titulo_definitivo, descricao))
    return;
  try {
    gh::excluir_ensaio_definitivamente(*id);
  } catch (const std::exception& e) {
    avisar(this, titulo,
           QStringLiteral("Não foi possível excluir o ensaio.\n\nErro: ") + erro_de(e),
           TipoDialogo::Erro);
    return;
  }
  ids_marcados_historico_.erase(*id);
  carregar_historico();
  avisar(this, titulo, QStringLiteral("Ensaio excluído definitivamente."), TipoDialogo::Informacao);
}

DetalhesEnsaio* TelaHistorico::abrir_detalhes_historico() {
  const std::optional<long long> id = obter_id_historico_selecionado();
  if (!id) return nullptr;
  std::optional<DadosDetalhes> dados;
  try {
    dados = ler_detalhes_ensaio(*id);
  } catch (const std::exception& e) {
    avisar(this, TITULO_HISTORICO,
           QStringLiteral("Não foi possível abrir o ensaio.\n\nErro: ") + erro_de(e),
           TipoDialogo::Erro);
    return nullptr;
  }
  if (!dados) {
    avisar(this, TITULO_HISTORICO, NAO_ENCONTRADO);
    return nullptr;
  }
  auto* janela = new DetalhesEnsaio(this, std::move(*dados));
  janela->abrir();
  return janela;
}

// --- Arrangement -------------------------------------------------------------------------------

void TelaHistorico::layout_historico_responsivo(int largura) {
  const bool estreito = largura < LARGURA_ESTREITA;
  const int rodape = estreito ? (largura >= LARGURA_RODAPE_2_COLUNAS ? 2 : 1) : 5;
  const int gerenciamento = estreito ? (largura >= LARGURA_GERENCIAMENTO_3_COLUNAS ? 3 : 1) : 3;
  const int marcacao = estreito ? (largura >= LARGURA_MARCACAO_3_COLUNAS ? 3 : 1) : 3;
  if (arranjado_ && estreito == estreito_ && rodape == colunas_rodape_ &&
      gerenciamento == colunas_gerenciamento_ && marcacao == colunas_marcacao_)
    return;
  if (!arranjado_ || estreito != estreito_) arranjar_filtros(estreito);
  arranjar_rodape(estreito, rodape);
  arranjar_grade(grade_gerenciamento_, botoes_gerenciamento_, estreito, gerenciamento, false);
  arranjar_grade(grade_marcacao_, botoes_marcacao_, estreito, marcacao, true);
  arranjado_ = true;
  estreito_ = estreito;
  colunas_rodape_ = rodape;
  colunas_gerenciamento_ = gerenciamento;
  colunas_marcacao_ = marcacao;
  // The body's height follows the new arrangement now, not at the scroll area's next resize.
  if (QWidget* corpo = area_->widget(); corpo && corpo->layout()) {
    corpo->layout()->activate();
    QEvent pedido(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(area_, &pedido);
  }
}

void TelaHistorico::arranjar_filtros(bool estreito) {
  QGridLayout* g = grade_filtros_;
  for (QWidget* w : std::initializer_list<QWidget*>{rotulo_busca_, busca_, rotulo_tipo_, tipo_,
                                                    rotulo_status_, status_, limpar_})
    g->removeWidget(w);
  for (int c = 0; c < 7; ++c) g->setColumnStretch(c, 0);
  if (estreito) {
    g->addWidget(rotulo_busca_, 0, 0);
    g->addWidget(busca_, 0, 1, 1, 3);
    g->addWidget(rotulo_tipo_, 1, 0);
    g->addWidget(tipo_, 1, 1);
    g->addWidget(rotulo_status_, 1, 2);
    g->addWidget(status_, 1, 3);
    g->addWidget(limpar_, 2, 0, 1, 4, Qt::AlignRight);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
  } else {
    g->addWidget(rotulo_busca_, 0, 0);
    g->addWidget(busca_, 0, 1);
    g->addWidget(rotulo_tipo_, 0, 2);
    g->addWidget(tipo_, 0, 3);
    g->addWidget(rotulo_status_, 0, 4);
    g->addWidget(status_, 0, 5);
    g->addWidget(limpar_, 0, 6);
    g->setColumnStretch(1, 1);
  }
}

void TelaHistorico::arranjar_rodape(bool estreito, int colunas) {
  QGridLayout* g = grade_rodape_;
  g->removeWidget(contagem_);
  for (BotaoArredondado* b : botoes_rodape_) g->removeWidget(b);
  for (int c = 0; c < 6; ++c) g->setColumnStretch(c, 0);
  if (!estreito) {
    g->addWidget(contagem_, 0, 0);
    for (std::size_t i = 0; i < botoes_rodape_.size(); ++i)
      g->addWidget(botoes_rodape_[i], 0, int(i) + 1);
    g->setColumnStretch(0, 1);
    return;
  }
  g->addWidget(contagem_, 0, 0, 1, colunas);
  for (std::size_t i = 0; i < botoes_rodape_.size(); ++i)
    g->addWidget(botoes_rodape_[i], 1 + int(i) / colunas, int(i) % colunas);
  for (int c = 0; c < colunas; ++c) g->setColumnStretch(c, 1);
}

void TelaHistorico::arranjar_grade(QGridLayout* g, const std::vector<BotaoArredondado*>& botoes,
                                   bool estreito, int colunas, bool a_direita) {
  for (BotaoArredondado* b : botoes) g->removeWidget(b);
  for (int c = 0; c < 5; ++c) g->setColumnStretch(c, 0);
  const int n = int(botoes.size());
  if (!estreito) {
    // One row beside a stretch that pushes it to its side.
    const int primeira = a_direita ? 1 : 0;
    for (int i = 0; i < n; ++i) g->addWidget(botoes[std::size_t(i)], 0, primeira + i);
    g->setColumnStretch(a_direita ? 0 : n, 1);
    return;
  }
  for (int i = 0; i < n; ++i) g->addWidget(botoes[std::size_t(i)], i / colunas, i % colunas);
  for (int c = 0; c < colunas; ++c) g->setColumnStretch(c, 1);
}

void TelaHistorico::ajustar_colunas() {
  // The columns share the room the way their widths ask; a narrow view scrolls sideways.
  int total = 0;
  for (int l : LARGURAS) total += std::max(LARGURA_MINIMA_COLUNA, l);
  const int disponivel = tabela_->viewport()->width();
  int usado = 0;
  for (int c = 0; c < NUMERO_COLUNAS_HISTORICO; ++c) {
    const int base = std::max(LARGURA_MINIMA_COLUNA, LARGURAS[std::size_t(c)]);
    int w = base;
    if (disponivel > total) {
      w = c + 1 == NUMERO_COLUNAS_HISTORICO ? disponivel - usado
                                             : int(double(base) * disponivel / total);
    }
    usado += w;
    if (tabela_->columnWidth(c) != w) tabela_->setColumnWidth(c, w);
  }
}

void TelaHistorico::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  layout_historico_responsivo(e->size().width());
  ajustar_topo(e->size().width(), e->size().height());
}

void TelaHistorico::ajustar_topo(int largura, int altura) {
  // A short window gives the table the top bar's room: the bar takes the first density that
  // leaves the body ALTURA_UTIL_CORPO px, or its most compact one.
  int densidade = 0;
  for (; densidade < 3; ++densidade) {
    topbar_->definir_densidade(densidade);
    const int topo = topbar_->hasHeightForWidth() ? topbar_->heightForWidth(largura)
                                                  : topbar_->sizeHint().height();
    if (altura - topo >= ALTURA_UTIL_CORPO) break;
  }
  topbar_->definir_densidade(densidade);
}

bool TelaHistorico::eventFilter(QObject* alvo, QEvent* evento) {
  if (alvo == busca_ && evento->type() == QEvent::KeyRelease) {
    ao_digitar_busca();
    return false;
  }
  if (tabela_ && alvo == tabela_->viewport()) {
    if (evento->type() == QEvent::Resize) {
      ajustar_colunas();
    } else if (evento->type() == QEvent::MouseButtonPress) {
      auto* m = static_cast<QMouseEvent*>(evento);
      const QModelIndex i = tabela_->indexAt(m->position().toPoint());
      if (m->button() == Qt::LeftButton && i.isValid() && i.column() == COLUNA_MARCAR) {
        tabela_->setFocus(Qt::MouseFocusReason);
        tabela_->selectionModel()->setCurrentIndex(
            i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        alternar_marcacao_historico(i.row());
        return true;
      }
    }
  }
  return QWidget::eventFilter(alvo, evento);
}

}  // namespace korva
