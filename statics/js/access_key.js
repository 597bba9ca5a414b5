// The teacher's data access key (`user_key`): outside tools and the analysis text read an
// activity's records with it. Accounts made at registration have one; the delivered default
// account has none, and only an administrator may set one (through the teacher
// administration route), so an administrator is offered to make their own.

import { get, put } from './api.js';
import { confirmDialog } from './ui.js';

// 32 lower-case hexadecimal digits from the browser's secure random source.
function newKey() {
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

// The signed-in teacher's key. When there is none, an administrator is asked whether to make
// one; resolves with the key, or '' when there is none (and none was made). Rejects with a
// readable error when the account cannot have one yet.
export async function accessKey(teacher) {
  const profile = (await get('/api/account/profile')).profile || {};
  if (profile.user_key) return profile.user_key;
  if (!teacher.isAdmin) throw new Error('你的账号还没有数据访问密钥，请联系管理员设置');
  const agreed = await confirmDialog('你的账号还没有数据访问密钥。生成分析文本需要它。现在生成一个吗？',
    { title: '生成数据访问密钥', okLabel: '生成' });
  if (!agreed) return '';
  const key = newKey();
  await put('/api/admin/teachers/' + encodeURIComponent(teacher.teacher), { user_key: key });
  return key;
}
