// The file manager over the teacher's own site: browse, upload (files and folders, by picker or
// drag and drop), new folder, rename, move, copy, delete, download, ZIP, extract, search, and
// each folder's sharing switches with the links of its published pages.

import { encodePath, errorText, get, del, post, postForBlob, put } from '../api.js';
import { repointPages } from '../activity_ids.js';
import {
  baseName, breadcrumb, downloadUrl, entryIcon, entryName, extensionOf, isPage, joinPath, listFolder,
  own, parentPath, pickFolder, publishedPath,
} from '../site.js';
import {
  absoluteUrl, button, confirmDialog, copyWithToast, downloadBlob, formDialog, formatSize,
  formatTime, h, icon, menuDialog, openDialog, placeholder, replaceChildren, toast,
} from '../ui.js';
import { filesFromDrop, filesFromInput, uploadFiles } from '../uploads.js';

const PROTECTED_FOLDERS = ['data', 'uploads', 'ai_website'];
const PAGE_KINDS = [
  { value: '', label: '普通文件夹' },
  { value: 'data_collection', label: '数据收集（学生提交答案）' },
  { value: 'statistics', label: '统计分析（展示数据图表）' },
  { value: 'qa', label: '互动问答（记录学生回答）' },
];
const SHARING_FLAGS = [
  { key: 'public', label: '公开', detail: '所有人无需登录即可访问；站点第一层的文件夹会出现在访客列表中' },
  { key: 'allowOtherTeachers', label: '同事可见', detail: '其他老师可在“同事共享”中浏览' },
  { key: 'allowPrivateStudents', label: '我的学生可见', detail: '登录的私有学生可在学生页看到（仅站点第一层文件夹）' },
];

class FilesView {
  constructor(container, params, workspace) {
    this.container = container;
    this.workspace = workspace;
    this.teacher = workspace.teacher.teacher;
    this.path = params.get('path') || '';
    this.items = [];
    this.selection = new Set();
    this.searching = null;
  }

  // ------------------------------------------------------------ layout

  async render() {
    this.fileInput = h('input', { type: 'file', multiple: true, hidden: true, onChange: () => this.uploadFromInput(this.fileInput) });
    this.folderInput = h('input', { type: 'file', multiple: true, hidden: true, onChange: () => this.uploadFromInput(this.folderInput) });
    this.folderInput.setAttribute('webkitdirectory', '');
    this.searchInput = h('input', { type: 'search', placeholder: '搜索文件名', attrs: { 'aria-label': '搜索文件名' } });
    this.searchScope = h('select', { attrs: { 'aria-label': '搜索范围' } },
      h('option', { value: 'current', text: '当前文件夹' }), h('option', { value: 'all', text: '整个站点' }));
    const searchForm = h('form', { class: 'input-with-button', onSubmit: (event) => { event.preventDefault(); this.search(); } },
      this.searchInput, this.searchScope, button('', () => this.search(), 'plain', 'search', '搜索'));

    this.selectionBar = h('div', { class: 'toolbar selection-bar', hidden: true });
    this.uploadList = h('ul', { class: 'upload-list' });
    this.listArea = h('div', { class: 'file-area' });
    this.dropZone = h('div', { class: 'drop-zone', text: '把文件或文件夹拖到这里上传到当前文件夹' });

    replaceChildren(this.container,
      h('div', { class: 'view-head' }, h('h2', { text: '我的文件' }),
        h('div', { class: 'toolbar' },
          button('上传文件', () => this.fileInput.click(), 'primary', 'upload'),
          button('上传文件夹', () => this.folderInput.click(), 'plain', 'upload'),
          button('新建文件夹', () => this.createFolder(), 'plain', 'folder-plus'),
          button('', () => this.load(), 'plain', 'refresh', '刷新'))),
      h('div', { class: 'card' },
        searchForm,
        h('div', { style: 'height:10px' }),
        this.dropZone, this.uploadList, this.selectionBar, this.listArea),
      this.fileInput, this.folderInput);
    this.bindDrop();
    await this.load();
  }

  bindDrop() {
    const zone = this.container;
    let depth = 0;
    zone.addEventListener('dragenter', (event) => {
      event.preventDefault();
      depth += 1;
      this.dropZone.classList.add('is-over');
    });
    zone.addEventListener('dragover', (event) => event.preventDefault());
    zone.addEventListener('dragleave', () => {
      depth = Math.max(0, depth - 1);
      if (!depth) this.dropZone.classList.remove('is-over');
    });
    zone.addEventListener('drop', async (event) => {
      event.preventDefault();
      depth = 0;
      this.dropZone.classList.remove('is-over');
      const pairs = await filesFromDrop(event.dataTransfer);
      this.upload(pairs);
    });
  }

  // ------------------------------------------------------------ listing

  async load() {
    this.searching = null;
    this.selection.clear();
    replaceChildren(this.listArea, placeholder('正在加载…'));
    try {
      const { items } = await listFolder(this.path);
      this.items = items;
      this.showList();
    } catch (error) {
      replaceChildren(this.listArea, breadcrumb(this.path, (path) => this.open(path)), placeholder(errorText(error)));
    }
  }

  open(path) {
    this.workspace.go('files', path ? { path } : {});
  }

  showList() {
    const allBox = h('input', {
      type: 'checkbox', attrs: { 'aria-label': '全选' },
      onChange: () => {
        this.selection.clear();
        if (allBox.checked) for (const item of this.items) this.selection.add(this.itemPath(item));
        this.showList();
      },
    });
    allBox.checked = this.items.length > 0 && this.selection.size === this.items.length;
    const rows = this.items.map((item) => this.row(item, this.itemPath(item)));
    replaceChildren(this.listArea,
      breadcrumb(this.path, (path) => this.open(path)),
      this.items.length
        ? [h('div', { class: 'list-head' }, allBox, h('span', { text: this.items.length + ' 项' })),
          h('ul', { class: 'file-list' }, rows)]
        : placeholder('这个文件夹是空的。可以上传文件，或新建一个活动文件夹。'));
    this.updateSelectionBar();
  }

  itemPath(item) {
    return joinPath(this.path, entryName(item));
  }

  row(item, path, extraMeta) {
    const name = entryName(item);
    const box = h('input', {
      type: 'checkbox', checked: this.selection.has(path), attrs: { 'aria-label': '选择 ' + name },
      onChange: () => {
        if (box.checked) this.selection.add(path);
        else this.selection.delete(path);
        box.closest('.file-row').classList.toggle('is-selected', box.checked);
        this.updateSelectionBar();
      },
    });
    const folderIcon = icon(entryIcon(item));
    if (item.type === 'dir') folderIcon.classList.add('icon-folder');
    const title = item.type === 'dir'
      ? h('button', { type: 'button', class: 'file-name', text: name, onClick: () => this.open(path) })
      : h('a', { class: 'file-name', text: name, href: this.fileHref(path, name), target: '_blank', rel: 'noopener' });
    const size = item.type === 'dir' ? '' : formatSize(item.size);
    const time = formatTime(item.modified);
    return h('li', { class: 'file-row' + (this.selection.has(path) ? ' is-selected' : ''), dataset: { path } },
      box, folderIcon,
      h('div', { class: 'file-main' }, title,
        h('div', { class: 'file-meta' }, size ? h('span', { text: size }) : null, h('span', { text: time }),
          extraMeta ? h('span', { text: extraMeta }) : null),
        this.flagBadges(item, path)),
      h('span', { class: 'file-col', text: size || '—' }),
      h('span', { class: 'file-col', text: time }),
      h('div', { class: 'file-actions' },
        button('', () => this.actions(item, path), 'link', 'more', '更多操作')));
  }

  flagBadges(item, path) {
    if (item.type !== 'dir') return null;
    const badges = [];
    if (!this.path && PROTECTED_FOLDERS.includes(baseName(path))) badges.push(h('span', { class: 'badge badge-gray', text: '系统' }));
    if (item.public) badges.push(h('span', { class: 'badge badge-green', text: '公开' }));
    if (item.allowOtherTeachers) badges.push(h('span', { class: 'badge', text: '同事可见' }));
    if (item.allowPrivateStudents || item.allowGlobalStudents) badges.push(h('span', { class: 'badge badge-amber', text: '学生可见' }));
    return badges.length ? h('div', { class: 'file-badges' }, badges) : null;
  }

  // Pages and pictures open as published; other files download.
  fileHref(path, name) {
    const extension = extensionOf(name);
    if (isPage(name) || ['png', 'jpg', 'jpeg', 'gif', 'svg', 'webp', 'pdf', 'txt'].includes(extension)) {
      return publishedPath(this.teacher, path);
    }
    return downloadUrl(path);
  }

  updateSelectionBar() {
    const count = this.selection.size;
    this.selectionBar.hidden = count === 0;
    if (!count) return;
    replaceChildren(this.selectionBar,
      h('strong', { text: '已选 ' + count + ' 项' }),
      button('打包下载', () => this.downloadZip(Array.from(this.selection)), 'plain', 'archive'),
      button('移动到…', () => this.transfer('move', Array.from(this.selection)), 'plain', 'move'),
      button('复制到…', () => this.transfer('copy', Array.from(this.selection)), 'plain', 'copy'),
      button('删除', () => this.deleteMany(Array.from(this.selection)), 'danger', 'trash'),
      button('取消选择', () => { this.selection.clear(); this.showList(); }, 'link'));
  }

  // ------------------------------------------------------------ per-entry actions

  actions(item, path) {
    const name = entryName(item);
    const isFolder = item.type === 'dir';
    const entries = [];
    const add = (label, iconName, work, kind = 'plain') => entries.push({ label, iconName, work, kind });
    if (isFolder) {
      add('打开', 'folder', () => this.open(path));
      add('共享与发布链接', 'share', () => this.sharing(path));
    } else {
      if (isPage(name)) add('打开网页', 'eye', () => window.open(publishedPath(this.teacher, path), '_blank', 'noopener'));
      if (isPage(name)) add('复制网页链接', 'link', () => copyWithToast(absoluteUrl(publishedPath(this.teacher, path)), '链接'));
      add('下载', 'download', () => { window.location.href = downloadUrl(path); });
      if (extensionOf(name) === 'zip') add('解压到当前文件夹', 'archive', () => this.extract(path));
    }
    add('重命名', 'edit', () => this.rename(item, path));
    add('移动到…', 'move', () => this.transfer('move', [path]));
    add('复制到…', 'copy', () => this.transfer('copy', [path]));
    if (isFolder) add('打包下载 ZIP', 'archive', () => this.downloadZip([path]));
    add('删除', 'trash', () => this.deleteOne(item, path), 'danger');

    menuDialog(name, entries);
  }

  async createFolder() {
    await formDialog({
      title: '新建文件夹',
      intro: '一个文件夹就是一个活动：把网页放进去，学生打开网页提交的数据按文件夹名归档。',
      fields: [
        { name: 'name', label: '文件夹名称', required: true, placeholder: '例如：分数小测' },
        { name: 'template', label: '页面类型', type: 'select', options: PAGE_KINDS, value: '' },
        { name: 'description', label: '说明（可选）', type: 'textarea', rows: 2 },
      ],
      okLabel: '创建',
      validate: (values) => (/[\\/]/.test(values.name) ? '名称不能包含 / 或 \\' : ''),
      submit: async (values) => {
        await post('/api/teacher/folder', own({
          path: this.path, name: values.name.trim(), template: values.template, description: values.description,
        }));
        toast('文件夹已创建', 'success');
      },
    }).then((done) => { if (done) this.load(); });
  }

  async rename(item, path) {
    const oldName = entryName(item);
    const isFolder = item.type === 'dir';
    const fields = [{ name: 'newName', label: '新名称', value: oldName, required: true }];
    if (isFolder) {
      fields.push({
        name: 'repoint', label: '同时更新文件夹内网页的活动名称（推荐）', type: 'checkbox', value: true,
        hint: '网页按文件夹名提交数据；更新后新数据归入新名称，已有数据仍在原名称下。',
      });
    }
    const values = await formDialog({
      title: '重命名',
      fields,
      okLabel: '保存',
      validate: (entered) => {
        if (/[\\/]/.test(entered.newName)) return '名称不能包含 / 或 \\';
        if (entered.newName.trim() === oldName) return '名称没有变化';
        return '';
      },
      submit: async (entered) => {
        await post('/api/teacher/rename', own({ path, newName: entered.newName.trim() }));
        return entered;
      },
    });
    if (!values) return;
    toast('已重命名', 'success');
    if (isFolder && values.repoint) {
      try {
        toast(await repointPages(parentPath(path), oldName, values.newName.trim()), 'success');
      } catch (error) {
        toast('更新网页活动名称失败：' + errorText(error), 'error');
      }
    }
    this.load();
  }

  async transfer(kind, paths) {
    const verb = kind === 'move' ? '移动' : '复制';
    const destination = await pickFolder({ title: verb + '到…', start: this.path, okLabel: verb + '到这里' });
    if (destination === null) return;
    try {
      const answer = await post('/api/teacher/' + kind, own({ sourcePaths: paths, destPath: destination || '.' }));
      const failures = (answer.results || []).filter((result) => !result.success);
      if (failures.length) {
        toast(failures.map((result) => baseName(result.path) + '：' + result.message).join('；'), 'error');
      } else {
        toast('已' + verb + ' ' + paths.length + ' 项', 'success');
      }
    } catch (error) {
      toast(errorText(error), 'error');
    }
    this.load();
  }

  async deleteOne(item, path) {
    const name = entryName(item);
    const what = item.type === 'dir' ? '文件夹“' + name + '”及其中的全部内容' : '文件“' + name + '”';
    if (!(await confirmDialog('确定删除' + what + '吗？删除后无法恢复。', { title: '删除', okLabel: '删除', danger: true }))) return;
    try {
      await del('/api/teacher/files', own({ path, confirm: true }));
      toast('已删除', 'success');
    } catch (error) {
      toast(errorText(error), 'error');
    }
    this.load();
  }

  async deleteMany(paths) {
    // The batch route does not guard the submission store, so the page does.
    const guarded = paths.filter((path) => PROTECTED_FOLDERS.includes(path));
    const chosen = paths.filter((path) => !PROTECTED_FOLDERS.includes(path));
    if (guarded.length) toast('系统文件夹“' + guarded.join('、') + '”不能整体删除，已跳过', 'error');
    if (!chosen.length) return;
    const names = chosen.map(baseName);
    const listText = names.slice(0, 8).join('\n') + (names.length > 8 ? '\n……' : '');
    if (!(await confirmDialog('确定删除这 ' + chosen.length + ' 项吗？文件夹会连同内容一起删除，无法恢复。\n\n' + listText,
      { title: '批量删除', okLabel: '删除', danger: true }))) return;
    try {
      const answer = await post('/api/teacher/files/batch-delete', own({ paths: chosen }), { allowFailure: true });
      if (answer.errors && answer.errors.length) toast('部分删除失败：' + answer.errors.join('；'), 'error');
      else toast('已删除 ' + answer.successCount + ' 项', 'success');
    } catch (error) {
      toast(errorText(error), 'error');
    }
    this.load();
  }

  async downloadZip(paths) {
    const first = baseName(paths[0]) || '文件';
    const zipName = (paths.length === 1 ? first : first + '等' + paths.length + '项') + '.zip';
    toast('正在打包…');
    try {
      const { blob, fileName } = await postForBlob('/api/teacher/download-zip', own({ paths, zipName }));
      downloadBlob(blob, fileName || zipName);
    } catch (error) {
      toast(errorText(error), 'error');
    }
  }

  async extract(path) {
    try {
      const answer = await post('/api/teacher/extract', own({ zipPath: path }));
      toast(answer.message || '解压成功', 'success');
    } catch (error) {
      toast(errorText(error), 'error');
    }
    this.load();
  }

  // ------------------------------------------------------------ sharing

  async sharing(path) {
    const name = baseName(path);
    const metaUrl = '/api/teacher/tasks/' + encodePath(path);
    const switchesArea = h('div', { class: 'switches' }, placeholder('正在读取…'));
    const linksArea = h('div', null, placeholder('正在查找网页…'));
    const showSwitches = (meta) => {
      replaceChildren(switchesArea, SHARING_FLAGS.map((flag) => {
        const control = h('input', { type: 'checkbox', checked: !!meta[flag.key], attrs: { 'aria-label': flag.label } });
        control.addEventListener('change', async () => {
          control.disabled = true;
          const wanted = control.checked;
          try {
            await put(metaUrl + '?teacher=' + encodeURIComponent(this.teacher), { [flag.key]: wanted });
            const fresh = (await get(metaUrl, { teacher: this.teacher })).meta || {};
            showSwitches(fresh);
            if (!!fresh[flag.key] !== wanted) toast('此项设置需要管理员开启', 'error');
            else toast(flag.label + (wanted ? '：已开启' : '：已关闭'), 'success');
          } catch (error) {
            control.checked = !wanted;
            control.disabled = false;
            toast(errorText(error), 'error');
          }
        });
        return h('label', { class: 'switch' }, h('span', null, h('strong', { text: flag.label }), h('small', { text: flag.detail })), control);
      }));
    };
    openDialog({
      title: '共享与发布：' + name,
      wide: true,
      body: h('div', null, switchesArea, h('h3', { text: '已发布的网页', style: 'font-size:15px;margin:18px 0 6px' }), linksArea),
      actions: [{ label: '完成', kind: 'primary', value: true }],
    }).then(() => this.load());
    try {
      showSwitches((await get(metaUrl, { teacher: this.teacher })).meta || {});
    } catch (error) {
      replaceChildren(switchesArea, placeholder(errorText(error)));
    }
    try {
      const { items } = await listFolder(path);
      const pages = items.filter((item) => item.type !== 'dir' && isPage(item.name));
      replaceChildren(linksArea, pages.length
        ? pages.map((page) => {
          const url = absoluteUrl(publishedPath(this.teacher, joinPath(path, page.name)));
          return h('div', { class: 'link-box' },
            h('input', { type: 'text', value: url, readOnly: true, attrs: { 'aria-label': page.name + ' 的链接' } }),
            button('复制', () => copyWithToast(url, '链接'), 'plain', 'copy'),
            h('a', { class: 'btn', href: url, target: '_blank', rel: 'noopener', text: '打开' }));
        })
        : placeholder('这个文件夹里还没有网页。上传网页或用 AI 工作室生成一个。'));
    } catch (error) {
      replaceChildren(linksArea, placeholder(errorText(error)));
    }
  }

  // ------------------------------------------------------------ uploads

  uploadFromInput(input) {
    const pairs = filesFromInput(input);
    input.value = '';
    this.upload(pairs);
  }

  async upload(pairs) {
    if (!pairs.length) return;
    const target = this.path;
    const { stored, failed } = await uploadFiles(pairs, target, this.uploadList);
    toast('上传完成：成功 ' + stored + ' 个' + (failed ? '，失败 ' + failed + ' 个' : ''), failed ? 'error' : 'success');
    if (this.path === target) this.load();
    setTimeout(() => {
      for (const done of this.uploadList.querySelectorAll('.upload-item.is-done')) done.remove();
    }, 4000);
  }

  // ------------------------------------------------------------ search

  async search() {
    const keyword = this.searchInput.value.trim();
    if (!keyword) {
      this.load();
      return;
    }
    const scope = this.searchScope.value;
    replaceChildren(this.listArea, placeholder('正在搜索…'));
    try {
      const answer = await get('/api/teacher/search', own({ keyword, scope, path: this.path }));
      const base = scope === 'current' ? this.path : '';
      const results = (answer.results || []).map((result) => ({
        ...result, sitePath: joinPath(base, String(result.path).replace(/\\/g, '/')),
      }));
      this.searching = keyword;
      this.selection.clear();
      replaceChildren(this.listArea,
        h('div', { class: 'list-head' },
          h('span', { text: '“' + keyword + '”的搜索结果：' + results.length + ' 项' }),
          button('返回文件列表', () => { this.searchInput.value = ''; this.load(); }, 'link')),
        results.length
          ? h('ul', { class: 'file-list' }, results.map((result) => this.row(
            { ...result, name: baseName(result.sitePath), path: result.sitePath }, result.sitePath,
            '位于 ' + (parentPath(result.sitePath) || '站点根目录'))))
          : placeholder('没有找到名称包含该关键词的文件或文件夹'));
      this.updateSelectionBar();
    } catch (error) {
      replaceChildren(this.listArea, placeholder(errorText(error)));
    }
  }
}

export default {
  async render(container, params, workspace) {
    await new FilesView(container, params, workspace).render();
  },
};
