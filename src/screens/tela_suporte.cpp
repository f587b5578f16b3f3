#include "screens/tela_suporte.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "base/formato.h"
#include "base/paleta.h"
#include "service/fila_suporte.h"
#include "service/suporte.h"
#include "widgets/barra_rolagem_arredondada.h"
#include "widgets/blocos.h"
#include "widgets/botao_arredondado.h"
#include "widgets/dialogos.h"
#include "widgets/lista_fixa.h"
#include "widgets/rotulos.h"

namespace korva {

namespace {

constexpr int LARGURA_LADO_A_LADO = 920;
// What the cards keep below the top bar in a short window.
constexpr int ALTURA_UTIL = 300;
const QString TITULO_SUPORTE = QStringLiteral("Suporte KDX Korva");

QString txt(const Json& j, const char* chave) {
  if (!j.is_object()) return {};
  const auto it = j.find(chave);
  if (it == j.end()) return {};
  if (it->is_string()) return QString::fromStdString(it->get<std::string>()).trimmed();
  if (it->is_number_integer()) return QString::number(it->get<long long>());
  if (it->is_number()) return QString::fromStdString(it->dump());
  return {};
}

QString ou(const QString& v, const QString& vazio) { return v.isEmpty() ? vazio : v; }

// A label for text that may come from a file or the operator: shown as it is.
QLabel* texto(QWidget* pai, const QString& t, const QFont& f, const char* cor, int largura = 0) {
  QLabel* l = rotulo_quebravel(pai, f, cor);
  l->setTextFormat(Qt::PlainText);
  l->setText(t);
  if (largura > 0) l->setMaximumWidth(largura);
  return l;
}

QLabel* legenda(QWidget* pai, const QString& t) {
  return texto(pai, t, fonte(8, true), COR_TEXTO_SECUNDARIO);
}

QVBoxLayout* miolo_card(QFrame* card, const QString& titulo, const QString& subtitulo,
                        int pontos_subtitulo, int largura_subtitulo) {
  auto* grade = qobject_cast<QGridLayout*>(card->layout());
  auto* miolo = new QWidget(card);
  auto* v = new QVBoxLayout(miolo);
  v->setContentsMargins(22, 18, 22, 20);
  v->setSpacing(8);
  v->addWidget(texto(miolo, titulo, fonte(9, true), COR_AMARELO));
  v->addWidget(
      texto(miolo, subtitulo, fonte(pontos_subtitulo), COR_TEXTO_SECUNDARIO, largura_subtitulo));
  grade->addWidget(miolo, 0, 0);
  return v;
}

// The description field: its caret in the accent colour (the text edit draws its own in the text
// colour), blinking at the system's rate.
class CampoDescricao final : public QPlainTextEdit {
 public:
  explicit CampoDescricao(QWidget* pai) : QPlainTextEdit(pai) {
    setCursorWidth(0);
    const int intervalo = QApplication::cursorFlashTime() / 2;
    piscar_.setInterval(intervalo > 0 ? intervalo : 0);
    connect(&piscar_, &QTimer::timeout, this, [this] {
      visivel_ = !visivel_;
      viewport()->update();
    });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
      visivel_ = true;  // a moved caret shows at once
      viewport()->update();
      if (piscar_.isActive()) piscar_.start();
    });
  }

 protected:
  void focusInEvent(QFocusEvent* e) override {
    QPlainTextEdit::focusInEvent(e);
    visivel_ = true;
    if (piscar_.interval() > 0) piscar_.start();
  }
  void focusOutEvent(QFocusEvent* e) override {
    QPlainTextEdit::focusOutEvent(e);
    piscar_.stop();
    viewport()->update();
  }
  void paintEvent(QPaintEvent* e) override {
    QPlainTextEdit::paintEvent(e);
    if (!hasFocus() || !visivel_ || isReadOnly()) return;
    QPainter p(viewport());
    QRect r = cursorRect();
    r.setWidth(2);
    p.fillRect(r, QColor(COR_AMARELO));
  }

 private:
  QTimer piscar_;
  bool visivel_ = true;
};

QString data_tabela(const QString& criado) {
  const QDateTime t = QDateTime::fromString(criado, Qt::ISODate);
  return t.isValid() ? t.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : ou(criado, "-");
}

QString equipamento_linha(const QString& modelo, const QString& serie) {
  QStringList partes;
  if (!modelo.isEmpty()) partes << modelo;
  if (!serie.isEmpty()) partes << QStringLiteral("Série ") + serie;
  return partes.isEmpty() ? QStringLiteral("-") : partes.join(QStringLiteral(" · "));
}

// The details window of one ticket, modal over the main window.
QDialog* criar_detalhes(QWidget* pai, const Json& r) {
  const QString id = txt(r, "id_relato");
  const Json envio = r.value("envio", Json::object());
  const Json detalhes = envio.value("detalhes", Json::object());
  const Json eq = r.value("equipamento", Json::object());
  const bool enviado = txt(envio, "status") == QLatin1String("enviado");
  auto* d = new QDialog(pai);
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->setWindowTitle(QStringLiteral("KDX Korva · ") + id);
  d->setWindowModality(Qt::WindowModal);
  d->resize(760, 560);
  d->setMinimumSize(560, 420);
  preencher_fundo(d, COR_FUNDO);
  auto* v = new QVBoxLayout(d);
  v->setContentsMargins(24, 20, 24, 20);
  v->setSpacing(10);
  v->addWidget(texto(d, id, fonte(18, true), COR_TEXTO));
  const QString prioridade = ou(txt(r, "prioridade"), "-");
  v->addWidget(texto(
      d, (enviado ? QStringLiteral("✓ ENVIADO · ") : QStringLiteral("● PENDENTE · ")) + prioridade,
      fonte(9, true), enviado ? COR_VERDE : COR_LARANJA));
  QStringList fotos;
  for (const Json& a : r.value("anexos", Json::array()))
    fotos << QStringLiteral("• ") + txt(a, "nome");
  const QString modelo = txt(eq, "modelo"), serie = txt(eq, "numero_serie");
  const QString equipamento =
      (modelo.isEmpty() && serie.isEmpty())
          ? QStringLiteral("-")
          : QStringLiteral("%1 · Série %2").arg(ou(modelo, "-"), ou(serie, "-"));
  const QStringList blocos = {
      QStringLiteral("DATA/HORA\n") + ou(txt(r, "criado_em"), "-"),
      QStringLiteral("CATEGORIA\n") + ou(txt(r, "categoria"), "-"),
      QStringLiteral("PROBLEMA\n") + ou(txt(r, "problema"), "-"),
      QStringLiteral("EQUIPAMENTO\n") + equipamento,
      QStringLiteral("CERTIFICADO\n") + ou(txt(eq, "certificado_calibracao_numero"), "-"),
      QStringLiteral("FOTOS ANEXADAS\n") +
          (fotos.isEmpty() ? QStringLiteral("Nenhuma") : fotos.join(QLatin1Char('\n'))),
      QStringLiteral("STATUS DE ENVIO\n") + ou(txt(envio, "status").toUpper(), "-") +
          QStringLiteral("\nTentativas: ") + ou(txt(envio, "tentativas"), "-") +
          QStringLiteral("\nÚltima atualização: ") + ou(txt(envio, "atualizado_em"), "-") +
          QStringLiteral("\nÚltimo erro: ") + ou(txt(detalhes, "ultimo_erro"), "-"),
  };
  auto* caixa = new QPlainTextEdit(d);
  caixa->setObjectName(QStringLiteral("texto_detalhes"));
  caixa->setReadOnly(true);
  caixa->setPlainText(blocos.join(QStringLiteral("\n\n")));
  caixa->setFont(fonte(10));
  caixa->setTabChangesFocus(true);
  caixa->setVerticalScrollBar(new BarraRolagemArredondada(Qt::Vertical));
  caixa->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px "
                                      "solid %3; border-radius: 6px; padding: 8px; }")
                           .arg(COR_INPUT, COR_TEXTO, COR_INPUT_BORDA));
  v->addWidget(caixa, 1);
  auto* fechar = botao_korva(
      d, QStringLiteral("FECHAR"), [d] { d->close(); }, false, 12);
  v->addWidget(fechar, 0, Qt::AlignRight);
  fechar->setFocus();
  return d;
}

}  // namespace

TelaSuporte::TelaSuporte(QWidget* parent, GanchosSuporte ganchos)
    : QWidget(parent), g_(std::move(ganchos)) {
  preencher_fundo(this, COR_FUNDO);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  topbar_ = criar_topbar(this, QStringLiteral("Central de Suporte"),
                         QStringLiteral("Abra chamados, anexe fotos e acompanhe o histórico. "
                                        "Chamados sem internet entram automaticamente na fila."),
                         true, g_.abrir_inicio, g_.registrar_status);
  topbar_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  v->addWidget(topbar_);
  rolagem_ = criar_area_rolagem(this, Qt::ScrollBarAsNeeded);
  // The cards scroll in whatever the top bar leaves; the bar is never squeezed under its text.
  rolagem_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
  v->addWidget(rolagem_, 1);
  auto* corpo = new QWidget;
  rolagem_->setWidget(corpo);
  grade_ = new QGridLayout(corpo);
  grade_->setContentsMargins(32, 0, 32, 24);
  grade_->setHorizontalSpacing(14);
  grade_->setVerticalSpacing(14);

  // 1. The ticket.
  QFrame* chamado = criar_card(corpo);
  card_chamado_ = chamado;
  QVBoxLayout* c = miolo_card(
      chamado, QStringLiteral("ABRIR CHAMADO DE SUPORTE"),
      QStringLiteral("Conte o que aconteceu. O Korva completa empresa, prensa, calibração e "
                     "diagnóstico automaticamente."),
      9, 680);
  auto* listas = new QGridLayout;
  listas->setHorizontalSpacing(14);
  listas->setVerticalSpacing(4);
  listas->addWidget(legenda(chamado, QStringLiteral("CATEGORIA")), 0, 0);
  listas->addWidget(legenda(chamado, QStringLiteral("PRIORIDADE")), 0, 1);
  categoria_ = lista_fixa(chamado,
                          {"Prensa / equipamento", "Software KDX Korva", "Comunicação / conexão",
                           "Laudo / relatório", "Calibração / cadastro", "Outro"},
                          18);
  categoria_->setCurrentIndex(0);
  prioridade_ = lista_fixa(chamado, {"Normal", "Alta", "Urgente - prensa parada"}, 18);
  prioridade_->setCurrentIndex(0);
  listas->addWidget(categoria_, 1, 0);
  listas->addWidget(prioridade_, 1, 1);
  listas->setColumnStretch(0, 1);
  listas->setColumnStretch(1, 1);
  c->addLayout(listas);
  c->addWidget(legenda(chamado, QStringLiteral("DESCREVA O PROBLEMA")));
  descricao_ = new CampoDescricao(chamado);
  descricao_->setObjectName(QStringLiteral("descricao_suporte"));
  descricao_->setFont(fonte(10));
  descricao_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  descricao_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  descricao_->setTabChangesFocus(true);  // the keyboard goes on to the photo buttons
  descricao_->setVerticalScrollBar(new BarraRolagemArredondada(Qt::Vertical));
  descricao_->setStyleSheet(
      QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; "
                     "border-radius: 6px; padding: 6px; selection-background-color: #38424E; "
                     "selection-color: %2; } QPlainTextEdit:focus { border: 1px solid %4; }")
          .arg(COR_INPUT, COR_TEXTO, COR_INPUT_BORDA, COR_AMARELO));
  const int linha = QFontMetrics(descricao_->font()).lineSpacing();
  descricao_->setFixedHeight(linha * 9 + 20);
  c->addWidget(descricao_);

  auto* linha_fotos = new QHBoxLayout;
  linha_fotos->setSpacing(10);
  anexar_ = botao_korva(
      chamado, QStringLiteral("ANEXAR FOTO"), [this] { escolher_fotos(); }, false, 15);
  fotos_ = texto(chamado, {}, fonte(8), COR_TEXTO_SECUNDARIO, 500);
  auto* limpar = botao_korva(
      chamado, QStringLiteral("LIMPAR"), [this] { limpar_fotos(); }, false, 9);
  linha_fotos->addWidget(anexar_, 0, Qt::AlignTop);
  linha_fotos->addWidget(fotos_, 1);
  linha_fotos->addWidget(limpar, 0, Qt::AlignTop);
  linha_fotos->addStretch(0);  // the buttons keep their width when the line stops growing
  c->addLayout(linha_fotos);
  c->addWidget(texto(chamado,
                     QStringLiteral("Até %1 fotos · PNG/JPG/WEBP · máximo %2 MB por foto.")
                         .arg(suporte::MAX_ANEXOS)
                         .arg(suporte::MAX_BYTES_POR_ANEXO / (1024 * 1024)),
                     fonte(7), COR_TEXTO_SECUNDARIO));
  auto* linha_envio = new QHBoxLayout;
  linha_envio->setSpacing(12);
  enviar_ = botao_korva(
      chamado, QStringLiteral("ENVIAR RELATO  →"), [this] { enviar_relato(); }, true, 21);
  status_ =
      texto(chamado, QStringLiteral("Pronto para enviar."), fonte(8), COR_TEXTO_SECUNDARIO, 500);
  status_->setObjectName(QStringLiteral("status_suporte"));
  linha_envio->addWidget(enviar_, 0, Qt::AlignTop);
  linha_envio->addWidget(status_, 1);
  linha_envio->addStretch(0);
  c->addLayout(linha_envio);
  c->addStretch(1);
  atualizar_linha_fotos();

  // 2. What goes with it.
  QFrame* dados = criar_card(corpo);
  card_dados_ = dados;
  QVBoxLayout* d = miolo_card(
      dados, QStringLiteral("DADOS ANEXADOS AUTOMATICAMENTE"),
      QStringLiteral("O cliente só descreve o problema. O restante vem dos cadastros do Korva."), 8,
      0);
  auto bloco = [dados, d] {
    QLabel* l = texto(dados, {}, fonte(9, true), COR_TEXTO, 360);
    definir_cor_label(l, COR_TEXTO, COR_CARD_2);
    l->setAutoFillBackground(true);
    l->setContentsMargins(12, 10, 12, 10);
    d->addWidget(l);
    return l;
  };
  bloco_empresa_ = bloco();
  bloco_equipamento_ = bloco();
  bloco_software_ = bloco();
  fila_ = texto(dados, {}, fonte(8, true), COR_VERDE);
  fila_->setObjectName(QStringLiteral("fila_suporte"));
  d->addWidget(fila_);
  d->addWidget(texto(dados, QStringLiteral("ENVIO AUTOMÁTICO HTTPS · CLOUDFLARE + RESEND"),
                     fonte(8, true), COR_VERDE));
  d->addWidget(
      texto(dados, QStringLiteral("ATUALIZAÇÕES DO SOFTWARE"), fonte(8, true), COR_AMARELO));
  atualizacao_ = texto(dados, QStringLiteral("Versão instalada: ") + g_.versao_app, fonte(8),
                       COR_TEXTO_SECUNDARIO, 360);
  atualizacao_->setObjectName(QStringLiteral("label_suporte_atualizacao"));
  d->addWidget(atualizacao_);
  auto* verificar = botao_korva(
      dados, QStringLiteral("VERIFICAR ATUALIZAÇÕES"),
      [this] {
        if (g_.verificar_atualizacoes) g_.verificar_atualizacoes();
      },
      false, 24);
  d->addWidget(verificar);
  d->addStretch(1);

  // 3. The history.
  QFrame* historico = criar_card(corpo);
  card_historico_ = historico;
  QVBoxLayout* h = miolo_card(historico, QStringLiteral("HISTÓRICO DE CHAMADOS"), {}, 8, 0);
  // The summary is the subtitle's place.
  resumo_historico_ = qobject_cast<QLabel*>(h->itemAt(1)->widget());
  resumo_historico_->setObjectName(QStringLiteral("resumo_historico_suporte"));
  tabela_ = new QTreeWidget(historico);
  tabela_->setObjectName(QStringLiteral("tabela_suporte"));
  tabela_->setRootIsDecorated(false);
  tabela_->setUniformRowHeights(true);
  tabela_->setSelectionMode(QAbstractItemView::SingleSelection);
  tabela_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tabela_->setVerticalScrollBar(new BarraRolagemArredondada(Qt::Vertical));
  tabela_->setHorizontalScrollBar(new BarraRolagemArredondada(Qt::Horizontal));
  const QStringList colunas = {"STATUS",      "DATA",  "PRIORIDADE", "CATEGORIA",
                               "EQUIPAMENTO", "FOTOS", "PROTOCOLO"};
  const int larguras[] = {95, 130, 125, 170, 190, 60, 220};
  tabela_->setHeaderLabels(colunas);
  tabela_->header()->setStretchLastSection(true);
  tabela_->header()->setDefaultAlignment(Qt::AlignCenter);
  for (int i = 0; i < colunas.size(); ++i) tabela_->setColumnWidth(i, larguras[i]);
  {
    // Seven rows under the heading.
    const int linha_tabela = QFontMetrics(tabela_->font()).height() + 8;
    tabela_->setFixedHeight(linha_tabela * 8 + 6);
  }
  connect(tabela_, &QTreeWidget::itemDoubleClicked, this, [this] { ver_detalhes(); });
  connect(tabela_, &QTreeWidget::itemActivated, this, [this] { ver_detalhes(); });
  h->addWidget(tabela_);
  auto* botoes = new QHBoxLayout;
  botoes->setSpacing(10);
  botoes->addStretch(1);
  auto* atualizar = botao_korva(
      historico, QStringLiteral("ATUALIZAR"), [this] { carregar_historico_suporte(); }, false, 12);
  auto* detalhes = botao_korva(
      historico, QStringLiteral("VER DETALHES"), [this] { ver_detalhes(); }, false, 15);
  reenviar_ = botao_korva(
      historico, QStringLiteral("REENVIAR PENDENTES"),
      [this] { processar_fila_suporte_background(false); }, true, 20);
  botoes->addWidget(atualizar);
  botoes->addWidget(detalhes);
  botoes->addWidget(reenviar_);
  h->addLayout(botoes);

  // The keyboard walks the screen in reading order.
  QWidget* ordem[] = {categoria_, prioridade_, descricao_, anexar_,  limpar,   enviar_,
                      verificar,  tabela_,     atualizar,  detalhes, reenviar_};
  for (std::size_t i = 1; i < std::size(ordem); ++i) setTabOrder(ordem[i - 1], ordem[i]);

  rolagem_->viewport()->installEventFilter(this);
  arranjar(rolagem_->viewport()->width());
  carregar_historico_suporte();
  if (!g_.servico) atualizar_resumo_suporte();
}

bool TelaSuporte::eventFilter(QObject* alvo, QEvent* evento) {
  if (alvo == rolagem_->viewport() && evento->type() == QEvent::Resize)
    arranjar(rolagem_->viewport()->width());
  return QWidget::eventFilter(alvo, evento);
}

void TelaSuporte::resizeEvent(QResizeEvent* evento) {
  QWidget::resizeEvent(evento);
  // A short window gives the cards the top bar's room: the first density that leaves them
  // ALTURA_UTIL px, or the most compact one.
  const int largura = evento->size().width(), altura = evento->size().height();
  int densidade = 0;
  for (; densidade < 3; ++densidade) {
    topbar_->definir_densidade(densidade);
    const int topo = topbar_->hasHeightForWidth() ? topbar_->heightForWidth(largura)
                                                  : topbar_->sizeHint().height();
    if (altura - topo >= ALTURA_UTIL) break;
  }
  topbar_->definir_densidade(densidade);
}

void TelaSuporte::arranjar(int largura) {
  const int lado = largura >= LARGURA_LADO_A_LADO ? 1 : 0;
  if (lado == lado_a_lado_) return;
  lado_a_lado_ = lado;
  for (QWidget* w : {card_chamado_, card_dados_, card_historico_}) grade_->removeWidget(w);
  if (lado) {
    grade_->addWidget(card_chamado_, 0, 0);
    grade_->addWidget(card_dados_, 0, 1);
    grade_->addWidget(card_historico_, 1, 0, 1, 2);
    grade_->setColumnStretch(0, 3);
    grade_->setColumnStretch(1, 2);
  } else {
    grade_->addWidget(card_chamado_, 0, 0, 1, 2);
    grade_->addWidget(card_dados_, 1, 0, 1, 2);
    grade_->addWidget(card_historico_, 2, 0, 1, 2);
    grade_->setColumnStretch(0, 1);
    grade_->setColumnStretch(1, 0);
  }
  grade_->setRowStretch(3, 1);
}

void TelaSuporte::status(const QString& t, const char* cor) { pintar(status_, t, cor); }

void TelaSuporte::ao_abrir() {
  carregar_historico_suporte();  // the data card with it
  processar_fila_suporte_background(true);
  rolagem_->verticalScrollBar()->setValue(0);
}

void TelaSuporte::atualizar_linha_fotos() {
  if (anexos_.isEmpty()) {
    pintar(fotos_, QStringLiteral("Nenhuma foto anexada."), COR_TEXTO_SECUNDARIO);
    return;
  }
  QStringList partes;
  for (const QString& c : anexos_) {
    const QFileInfo info(c);
    partes << (info.exists()
                   ? QStringLiteral("%1 (%2 MB)")
                         .arg(info.fileName(), formatar_virgula(info.size() / 1048576.0, 1))
                   : info.fileName());
  }
  pintar(fotos_, partes.join(QStringLiteral(" • ")), COR_TEXTO);
}

void TelaSuporte::escolher_fotos() {
  const int restantes = suporte::MAX_ANEXOS - static_cast<int>(anexos_.size());
  if (restantes <= 0) {
    avisar(this, QStringLiteral("Anexos"),
           QStringLiteral("Limite de %1 fotos atingido.").arg(suporte::MAX_ANEXOS),
           TipoDialogo::Informacao);
    return;
  }
  const QString titulo = QStringLiteral("Selecionar até %1 foto(s)").arg(restantes);
  const QString filtros = QStringLiteral(
      "Imagens (*.png *.jpg *.jpeg *.webp);;PNG (*.png);;JPEG (*.jpg *.jpeg);;WEBP (*.webp)");
  const QStringList escolhidos = g_.escolher_fotos
                                     ? g_.escolher_fotos(this, titulo, filtros)
                                     : QFileDialog::getOpenFileNames(this, titulo, {}, filtros);
  if (escolhidos.isEmpty()) return;
  QStringList candidatos = anexos_;
  for (const QString& f : escolhidos) {
    if (candidatos.size() >= suporte::MAX_ANEXOS) break;
    if (!candidatos.contains(f)) candidatos << f;
  }
  try {
    suporte::validar_anexos(candidatos);
  } catch (const std::exception& e) {
    avisar(this, QStringLiteral("Anexos"), QString::fromUtf8(e.what()));
    return;
  }
  anexos_ = candidatos;
  atualizar_linha_fotos();
}

void TelaSuporte::limpar_fotos() {
  anexos_.clear();
  atualizar_linha_fotos();
}

void TelaSuporte::atualizar_resumo_suporte() { atualizar_resumo_suporte(std::nullopt); }

void TelaSuporte::atualizar_resumo_suporte(std::optional<int> pendentes_contados) {
  const Json emp = g_.perfil_empresa ? g_.perfil_empresa() : Json::object();
  const Json eq = g_.perfil_equipamento ? g_.perfil_equipamento() : Json::object();
  bloco_empresa_->setText(QStringLiteral("EMPRESA\n%1\n%2\n%3")
                              .arg(ou(txt(emp, "nome_fantasia"), "Empresa não cadastrada"),
                                   ou(txt(emp, "cnpj"), "CNPJ não cadastrado"),
                                   ou(txt(emp, "email"), "E-mail não cadastrado")));
  const QString serie = txt(eq, "numero_serie");
  // "Série Série não cadastrada" would read twice: the missing serial stands alone.
  bloco_equipamento_->setText(
      QStringLiteral("EQUIPAMENTO\n%1 · %2\nCertificado: %3")
          .arg(ou(txt(eq, "modelo"), "Prensa não cadastrada"),
               serie.isEmpty() ? QStringLiteral("Série não cadastrada")
                               : QStringLiteral("Série ") + serie,
               ou(txt(eq, "certificado_calibracao_numero"), "Sem certificado informado")));
  const bool online = g_.equipamento_online && g_.equipamento_online();
  bloco_software_->setText(QStringLiteral("SOFTWARE\nKDX Korva v%1\nStatus: %2\nComunicação: %3")
                               .arg(g_.versao_app, online ? "ONLINE" : "OFFLINE",
                                    g_.dispositivo ? g_.dispositivo() : QString()));
  int pendentes = pendentes_contados.value_or(0);
  if (!pendentes_contados && g_.servico)
    for (const Json& s : g_.servico->listar_relatos().resumos)
      if (txt(s, "status") != QLatin1String("enviado")) ++pendentes;
  pintar(fila_, QStringLiteral("FILA DE ENVIO\n%1 pendente(s)").arg(pendentes),
         pendentes == 0 ? COR_VERDE : COR_LARANJA);
}

void TelaSuporte::carregar_historico_suporte() {
  const QString selecionado =
      tabela_->currentItem() ? tabela_->currentItem()->data(0, Qt::UserRole).toString() : QString();
  tabela_->clear();
  if (!g_.servico) return;
  const suporte::ListaRelatos lista = g_.servico->listar_relatos();
  int pendentes = 0;
  auto centrar = [](QTreeWidgetItem* item) {
    for (int c : {0, 1, 2, 5}) item->setTextAlignment(c, Qt::AlignCenter);
  };
  for (const Json& s : lista.resumos) {
    const bool enviado = txt(s, "status") == QLatin1String("enviado");
    if (!enviado) ++pendentes;
    auto* item = new QTreeWidgetItem(
        tabela_,
        {enviado ? QStringLiteral("ENVIADO") : QStringLiteral("PENDENTE"),
         data_tabela(txt(s, "criado_em")), ou(txt(s, "prioridade"), "-"),
         ou(txt(s, "categoria"), "-"), equipamento_linha(txt(s, "modelo"), txt(s, "serie")),
         txt(s, "anexos"), txt(s, "id_relato")});
    item->setForeground(0, QColor(enviado ? COR_VERDE : COR_LARANJA));
    item->setData(0, Qt::UserRole, txt(s, "caminho"));  // mapa_historico_suporte
    centrar(item);
  }
  // A file that cannot be read is shown, never passed over: the operator can look at it.
  for (const ArquivoIlegivel& a : lista.danificados) {
    auto* item = new QTreeWidgetItem(
        tabela_, {QStringLiteral("ILEGÍVEL"), "-", "-", "-", "-", "-", a.nome()});
    item->setForeground(0, QColor(COR_VERMELHO));
    item->setData(0, Qt::UserRole, a.caminho);
    centrar(item);
  }
  for (int i = 0; i < tabela_->topLevelItemCount(); ++i)
    if (tabela_->topLevelItem(i)->data(0, Qt::UserRole).toString() == selecionado &&
        !selecionado.isEmpty())
      tabela_->setCurrentItem(tabela_->topLevelItem(i));
  QString resumo = QStringLiteral("%1 chamado(s) · %2 pendente(s) na fila automática")
                       .arg(lista.resumos.size())
                       .arg(pendentes);
  if (!lista.danificados.empty())
    resumo += QStringLiteral(" · %1 arquivo(s) ilegível(is)").arg(lista.danificados.size());
  resumo_historico_->setText(resumo);
  atualizar_resumo_suporte(pendentes);
}

void TelaSuporte::ver_detalhes() {
  QTreeWidgetItem* item = tabela_->currentItem();
  if (!item || !g_.servico) {
    avisar(this, QStringLiteral("Histórico de suporte"), QStringLiteral("Selecione um chamado."),
           TipoDialogo::Informacao);
    return;
  }
  QString erro;
  const std::optional<Json> r =
      g_.servico->carregar_relato(item->data(0, Qt::UserRole).toString(), &erro);
  if (!r) {
    avisar(this, QStringLiteral("Histórico de suporte"), erro, TipoDialogo::Erro);
    return;
  }
  if (detalhes_) detalhes_->close();
  detalhes_ = criar_detalhes(window(), *r);
  detalhes_->open();
}

void TelaSuporte::enviar_relato() {
  if (descricao_->toPlainText().trimmed().size() < 10) {
    avisar(this, QStringLiteral("Relatar um problema"),
           QStringLiteral("Descreva o problema com um pouco mais de detalhes."));
    descricao_->setFocus();
    return;
  }
  if (!g_.servico || !g_.fila) return;
  Json relato;
  try {
    suporte::DadosRelato d;
    d.problema = descricao_->toPlainText();
    d.categoria = categoria_->currentText();
    d.prioridade = prioridade_->currentText();
    d.versao_app = g_.versao_app;
    if (g_.perfil_empresa) d.perfil_empresa = g_.perfil_empresa();
    if (g_.perfil_equipamento) d.perfil_equipamento = g_.perfil_equipamento();
    d.equipamento_online = g_.equipamento_online && g_.equipamento_online();
    if (g_.dispositivo) d.dispositivo_comunicacao = g_.dispositivo();
    d.fotos = anexos_;
    relato = g_.servico->criar_relato(d);
  } catch (const std::exception& e) {
    status(QStringLiteral("Erro ao preparar o chamado."), COR_VERMELHO);
    avisar(this, TITULO_SUPORTE,
           QStringLiteral("Não foi possível preparar o chamado.\n\n") + QString::fromUtf8(e.what()),
           TipoDialogo::Erro);
    return;
  }
  const QString id = txt(relato, "id_relato");
  enviar_->setEnabled(false);
  status(QStringLiteral("Enviando %1...").arg(id), COR_AMARELO);
  const QPointer<TelaSuporte> eu(this);
  const bool aceito = g_.fila->enviar(std::move(relato), [eu, id](const Json& r, const QString& e) {
    QMetaObject::invokeMethod(
        qApp,
        [eu, r, e, id] {
          if (eu) eu->ao_enviar(r, e, id);
        },
        Qt::QueuedConnection);
  });
  if (!aceito) ao_enviar({}, QStringLiteral("Outro chamado ainda está sendo enviado."), id);
}

void TelaSuporte::ao_enviar(const Json& r, const QString& erro, const QString& id) {
  enviar_->setEnabled(true);
  if (!erro.isEmpty()) {
    status(QStringLiteral("Erro ao preparar o chamado."), COR_VERMELHO);
    avisar(this, TITULO_SUPORTE, QStringLiteral("Não foi possível preparar o chamado.\n\n") + erro,
           TipoDialogo::Erro);
    carregar_historico_suporte();
    return;
  }
  descricao_->clear();
  limpar_fotos();
  carregar_historico_suporte();
  avisar_token();
  if (txt(r, "status") == QLatin1String("enviado")) {
    status(QStringLiteral("✓ %1 enviado para a KDX.").arg(id), COR_VERDE);
    avisar(this, TITULO_SUPORTE, QStringLiteral("Chamado enviado com sucesso.\n\nProtocolo: ") + id,
           TipoDialogo::Informacao);
  } else {
    status(QStringLiteral("Sem conexão com o suporte. Chamado salvo na fila e será enviado "
                          "automaticamente."),
           COR_LARANJA);
    avisar(this, TITULO_SUPORTE,
           QStringLiteral("O chamado foi salvo com segurança no computador.\n\nAssim que houver "
                          "conexão com a internet, o Korva tentará enviá-lo automaticamente."),
           TipoDialogo::Informacao);
  }
}

void TelaSuporte::avisar_token() {
  if (!g_.servico) return;
  if (const QString aviso = g_.servico->tomar_aviso(); !aviso.isEmpty())
    avisar(this, TITULO_SUPORTE, aviso);
}

void TelaSuporte::processar_fila_suporte_background(bool silencioso) {
  if (em_processamento_ || !g_.servico || !g_.fila) return;
  int pendentes = 0;
  for (const Json& s : g_.servico->listar_relatos().resumos)
    if (txt(s, "status") != QLatin1String("enviado")) ++pendentes;
  if (pendentes == 0) {
    carregar_historico_suporte();
    return;
  }
  em_processamento_ = true;
  if (!silencioso)
    status(QStringLiteral("Tentando reenviar %1 chamado(s) pendente(s)...").arg(pendentes),
           COR_AMARELO);
  const QPointer<TelaSuporte> eu(this);
  auto terminar = [eu, silencioso](const std::vector<Json>& rs) {
    if (!eu) return;
    eu->em_processamento_ = false;
    eu->carregar_historico_suporte();
    if (silencioso) return;
    eu->avisar_token();
    int enviados = 0;
    for (const Json& r : rs)
      if (txt(r, "status") == QLatin1String("enviado") && !r.value("ja_enviado", false)) ++enviados;
    if (enviados > 0)
      eu->status(QStringLiteral("%1 chamado(s) pendente(s) enviado(s) agora.").arg(enviados),
                 COR_VERDE);
    else
      eu->status(QStringLiteral("Sem conexão com o suporte. A fila permanece salva e tentará "
                                "novamente."),
                 COR_LARANJA);
  };
  const bool aceito = g_.fila->reenviar_pendentes(20, [terminar](const std::vector<Json>& rs) {
    QMetaObject::invokeMethod(
        qApp, [terminar, rs] { terminar(rs); }, Qt::QueuedConnection);
  });
  if (!aceito) em_processamento_ = false;  // a pass of the queue's own is already under way
}

}  // namespace korva
